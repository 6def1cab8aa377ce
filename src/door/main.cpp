// VORTAN, the time bank door.
#include "door/main_loop.h"
#include "platform/environment.h"

int main(int argc, char** argv) {
  platform::StartPlatform(argc, argv);
  DoorMain();
}
