/*
 * Defines the state behind drawValue; zero contempt scores every draw 0.
 */
#include "eval/draw.h"

int16_t contempt = 0;
uint8_t rootSide = WHITE;
