// The yard: walk, jump and collect the coins. See yard.h, and docs/tutorial.md for a game like
// it built step by step.
//
//   yard [--frames N] [--unpaced] [--replay FILE] [--record FILE] [--screenshot-at F1,F2,...]
//        [--screenshot-dir DIR] [--backend NAME] [--report] [--overlay]
#include <iostream>

#include "examples/yard/yard.h"

int main(int argc, char** argv) {
  platform::RunOptions options;
  std::string error;
  if (!platform::ParseRunOptions(argc, argv, options, error)) {
    std::cerr << "yard: " << error << "\n" << platform::RunUsage("yard");
    return 2;
  }
  if (options.help) {
    std::cout << platform::RunUsage("yard");
    return 0;
  }
  if (options.report) {  // what this machine has, in the yard's window, and end
    Graphics3D(960, 540, 0, 2, 60);
    std::cout << HardwareReport();
    platform::CloseWindow();
    return 0;
  }
  Yard yard(YARD_DATA_DIR, options);
  yard.StartUp();
  while (yard.Frame()) {
  }
  yard.ShutDown();
  return 0;
}
