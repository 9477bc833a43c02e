// The random picks of the transitions (the Random type's effect, the globe's and roller's
// offsets): one generator for the whole program, seeded once, so that every run of the program
// goes its own way while a test can fix the sequence.
#pragma once

#include <cstdint>

namespace tavora {

// A fresh seed from the clock and the system's entropy source.
uint32_t FreshTransitionSeed();
// Seeds the program's generator; start-up calls it once with a fresh seed, tests with their own.
void SeedTransitionRandom(uint32_t seed);
// The next number of the program's generator, 0 to 2^31 - 1. Before any seeding the generator
// is seeded fresh on first use.
int TransitionRandom();

}  // namespace tavora
