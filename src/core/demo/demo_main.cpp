#include "zarvo/zarvo.h"

namespace {
void Program() {
  while (zarvo::ShouldContinue()) zarvo::WaitMilliseconds(15);
}
}  // namespace

int main(int argc, char** argv) { return zarvo::RunProgram(argc, argv, Program); }
