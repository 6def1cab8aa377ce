// A program that does nothing: the start-up benchmark's reference.
int main() { return 0; }
