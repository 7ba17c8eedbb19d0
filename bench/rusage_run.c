/* rusage_run REPORT PROGRAM [ARGS...]
 *
 * Runs PROGRAM as a child and writes "<exit status> <user s> <system s>
 * <peak KiB>" to the file REPORT, from wait4 on that child; exits 0 unless it
 * cannot run it.
 *
 * A child's peak resident size (ru_maxrss) starts at the high-water mark of
 * the process it was forked from, so a program started straight from a large
 * benchmark driver would report at least the driver's size. Started from this
 * small process instead, it reports its own.
 */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: rusage_run REPORT PROGRAM [ARGS...]\n");
    return 64;
  }
  pid_t pid = fork();
  if (pid < 0) {
    perror("fork");
    return 71;
  }
  if (pid == 0) {
    execv(argv[2], argv + 2);
    perror(argv[2]);
    _exit(127);
  }
  int status = 0;
  struct rusage ru;
  if (wait4(pid, &status, 0, &ru) < 0) {
    perror("wait4");
    return 71;
  }
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  FILE* f = fopen(argv[1], "w");
  if (f == NULL) {
    perror(argv[1]);
    return 73;
  }
  fprintf(f, "%d %ld.%06ld %ld.%06ld %ld\n", code, (long)ru.ru_utime.tv_sec,
          (long)ru.ru_utime.tv_usec, (long)ru.ru_stime.tv_sec, (long)ru.ru_stime.tv_usec,
          ru.ru_maxrss);
  fclose(f);
  return 0;
}
