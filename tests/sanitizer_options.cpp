// Linked into the tool only in sanitizer builds: a sanitizer's report
// must not end in 1 or 2, the tool's own failure statuses.
extern "C" const char *
__asan_default_options() // NOLINT(bugprone-reserved-identifier,cert-dcl*): the runtime's hook
{
	return "exitcode=86:detect_leaks=1:abort_on_error=0";
}

extern "C" const char *
__ubsan_default_options() // NOLINT(bugprone-reserved-identifier,cert-dcl*): the runtime's hook
{
	return "exitcode=87:print_stacktrace=1:halt_on_error=1";
}
