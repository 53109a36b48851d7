/* A stand-in for one of the product's programs: it only carries a version block. */
int main(void) { return 0; }
