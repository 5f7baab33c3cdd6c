/*
 * Writes diagnostics to std::cout under one lock, with a prefix chosen by outputMode, and splits
 * lines into words. The lock is held across separate << calls, so each Lock needs an Unlock on the
 * same thread. The mutex is not recursive: calling printInfo between the two would block.
 */
#include "util/output.h"

#include <iostream>
#include <mutex>
#include <sstream>

int outputMode = Console;

namespace {

// Created on first use and never destroyed, so threads still printing at exit are safe.
std::mutex& outputLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

const char* modePrefix() {
  switch (outputMode) {
    case Uci: return "info string ";
    case XBoard: return "# ";
    default: return "";
  }
}

}  // namespace

std::ostream& operator<<(std::ostream& os, OutputSync sync) {
  if (sync == OutputSync::Lock)
    outputLock().lock();
  else if (sync == OutputSync::Unlock)
    outputLock().unlock();
  return os;
}

void printInfo(std::string text) {
  std::cout << OutputSync::Lock << modePrefix() << printable(text) << std::endl << OutputSync::Unlock;
}

void printInfo(std::string text, std::string detail) {
  std::cout << OutputSync::Lock << modePrefix() << printable(text) << ' ' << printable(detail) << std::endl
            << OutputSync::Unlock;
}

// A blank at the end adds no word: "a b " gives "a" and "b", and an empty line gives no words.
std::vector<std::string> splitWords(std::string line) {
  std::vector<std::string> words;
  std::istringstream stream(std::move(line));
  std::string word;
  while (std::getline(stream, word, ' ')) words.push_back(word);
  return words;
}
