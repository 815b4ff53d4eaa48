#include <cstdlib>

#include "program/MainProgram.h"

int main() {
  return kaze::RunProgram([](const char* name) { return std::getenv(name); });
}
