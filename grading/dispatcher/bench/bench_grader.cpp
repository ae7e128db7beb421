// A practical-question grader for the marking benchmark: loaded by name
// like the real ones, it grades at once, so that the time measured is the
// dispatcher's.
extern "C" __attribute__((visibility("default"))) double Nolvex(const char*, const char*, const char*) { return 0.5; }
