/* Returns the constant 42, an answer a caller can recognise at once. */
int tulk_test_answer(void) { return 42; }
