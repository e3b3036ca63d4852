// Test-process settings of the search core's own tests.
#if defined(BRISEL_SANITIZED)
// The transposition-table tests ask for memory no system has and expect a null answer, as
// the plain allocator gives; the sanitizer's allocator would end the process instead.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif
