// Opening book in the polyglot format: 16-byte big-endian entries (key, move, weight,
// learn) sorted by key. The search asks it for a move at the root only; every move it
// returns is one of the legal moves handed in, so a wrong or damaged book can at worst
// give no move.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "board/position.h"
#include "util/file.h"

namespace polyglot {

struct Entry {
  uint64_t key;
  uint16_t move;  // bits 0-5 to, 6-11 from, 12-14 promotion piece (0 none, 1 knight ... 4 queen)
  uint16_t weight;
};

// The file stays open for the life of the object. A name that is not a regular file
// (a FIFO, a directory, a device: none of them is a book, and a FIFO would hold the
// search up for good) or cannot be opened is reported once and leaves the book empty.
class Book {
 public:
  explicit Book(std::string bookPath);

  bool isOpen() const { return file_.isOpen(); }

  // A book move for the position among its legal moves, or MOVE_NONE. best: the
  // entry of the largest weight; otherwise a draw weighted by the entries' weights.
  Move probeBook(const Position& position, bool best, const ValuedMove* legalMoves, int count);

  // The entries of a key: the one the binary search hits, those before it going
  // backwards, then those after it, MAX_ENTRIES_PER_KEY at most (a book may hold
  // millions under one key, and the answer must come within the move's time). Empty
  // when there is none or the file fails.
  std::vector<Entry> entriesFor(uint64_t key);
  // Index into the entries of the one to play; nothing when every weight is 0.
  std::optional<size_t> chooseEntry(const std::vector<Entry>& entries, bool best);

  // Makes the weighted draws repeatable.
  void seedRandom(uint32_t seed) { generator.seed(seed); }

  static constexpr size_t MAX_ENTRIES_PER_KEY = 256;

  std::string path = "book.bin";
  uint64_t entryCount = 0;

 private:
  bool readEntry(uint64_t index, Entry& entry);
  uint32_t nextRandom();  // 0 ... 32767
  uint64_t randomBelow(uint64_t n);

  RegularFile file_;
  std::minstd_rand generator;
};

// The engine's move for a book move in the position (castling king-takes-rook
// becomes the engine's castling move when the right is there); MOVE_NONE for a
// promotion code the format does not have. Not checked for legality.
Move toEngineMove(uint16_t bookMove, const Position& position);
// The legal move that agrees with m on from, to and promotion piece, or MOVE_NONE.
Move matchLegal(Move m, const ValuedMove* legalMoves, int count);

}  // namespace polyglot
