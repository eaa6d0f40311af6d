# Sourced by scripts that run sanitizer builds: every finding stops the process with exit
# code 86, a value no run of the program uses, so a test expecting an exit code fails too.
# Allocations are traced with the full unwinder: PoDoFo is built without frame pointers, and
# the fast one stops at its first frame, which leaves PoDoFo's own leaks without a name to
# suppress them by (about 1.5 times slower).
sanitizer_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export ASAN_OPTIONS="halt_on_error=1:exitcode=86:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:print_summary=1:fast_unwind_on_malloc=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86"
export LSAN_OPTIONS="suppressions=${sanitizer_dir}/lsan.supp:print_suppressions=0:exitcode=86"
unset sanitizer_dir
