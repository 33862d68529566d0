// The floor of a launcher's own cost: a static program that does nothing
// but replace itself with the program its arguments name.
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  execv(argv[1], argv + 1);
  return 127;
}
