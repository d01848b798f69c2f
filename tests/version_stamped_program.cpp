// A program that carries the version block the way the clock does, so the
// reader's tests need not build the clock.
int main() { return 0; }
