/* kestrel: the command-line tool over the library's C interface.
 * Every command is a thin layer over exported functions; this file holds the
 * command list, argument parsing and the file handling they share. */
#define _POSIX_C_SOURCE 200809L
#include "cli.h"

#include "frame/ToolHooks.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Commands in the order the general help lists them; main and the "help COMMAND" form search this
   table from the start and take the first entry whose name matches. */
static const command* const commands[] = {
    &cmd_info,    &cmd_merge,   &cmd_pages, &cmd_rotate, &cmd_compress, &cmd_encrypt,
    &cmd_decrypt, &cmd_attach,  &cmd_outline, &cmd_fonts, &cmd_text, &cmd_copy,    &cmd_demo,
};
enum { COMMAND_COUNT = sizeof commands / sizeof commands[0] };

/* Every message goes to stderr, so stdout carries only a command's own output and can be piped or
   redirected. */
void cli_error(const char* fmt, ...) {
  va_list ap;
  fputs("kestrel: ", stderr);
  va_start(ap, fmt);
  vfprintf(stderr, fmt, ap);
  va_end(ap);
  fputc('\n', stderr);
}

/* Looks a name up without its leading "--" among at most 8 options, stopping at the first entry
   with a NULL name. The index it returns is shared by the option table and by the values and flags
   arrays of cli_args, so all three must stay in the same order. Returns -1 when the command has no
   such option. */
static int option_index(const command* c, const char* name) {
  int i;
  for (i = 0; i < 8 && c->options[i].name; ++i)
    if (strcmp(c->options[i].name, name) == 0) return i;
  return -1;
}

/* A name the command does not declare gives NULL, the same as an option that was not given. */
const char* cli_value(const cli_args* a, const char* name) {
  int i = option_index(a->cmd, name);
  return i < 0 ? NULL : a->values[i];
}

/* Also true for an option that takes a value, since run_command sets the flag whenever the option
   appears. */
int cli_flag(const cli_args* a, const char* name) {
  int i = option_index(a->cmd, name);
  return i >= 0 && a->flags[i];
}

int32_t cli_library(void) {
  int32_t lib = KestrelCreateLibrary();
  if (!lib) cli_error("the library could not make an instance");
  return lib;
}

/* The length is read before anything else because it describes the library's latest string result.
   fwrite copies that many bytes, so embedded zero bytes are kept. A NULL text or a length of 0 or
   less prints nothing. */
void cli_print_result(int32_t lib, const char* text) {
  int32_t length = KestrelStringResultLength(lib);
  if (text && length > 0) fwrite(text, 1, (size_t)length, stdout);
}

void cli_print_text(int32_t lib, const char* text) {
  /* Windows-1252's 0x80-0x9F row; the rest of the high half is Latin-1. */
  static const uint16_t row80[32] = {
      0x20AC, 0x003F, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x003F, 0x017D, 0x003F, 0x003F, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x003F, 0x017E, 0x0178};
  /* The length is read before the NULL test so that it still belongs to the result `text` came
     from. */
  int32_t length = KestrelStringResultLength(lib), i;
  if (!text) return;
  for (i = 0; i < length; ++i) {
    unsigned char c = (unsigned char)text[i];
    /* Only bytes 0x80 to 0x9F go through the table; every other byte is used as its own code
       point. */
    unsigned code = c >= 0x80 && c < 0xA0 ? row80[c - 0x80] : c;
    /* Control characters other than tab become spaces, so a newline inside a title cannot break
       the one-line-per-item output. */
    if (code < 0x20 && c != '\t') code = ' ';
    /* Every code is below 0x10000, so UTF-8 needs at most three bytes. */
    if (code < 0x80) {
      putchar((int)code);
    } else if (code < 0x800) {
      /* For example, byte 0xE9 becomes 0xC0|(0xE9>>6) = 0xC3, and then 0x80|(0xE9&0x3F) = 0xA9. */
      putchar((int)(0xC0 | (code >> 6)));
      putchar((int)(0x80 | (code & 0x3F)));
    } else {
      putchar((int)(0xE0 | (code >> 12)));
      putchar((int)(0x80 | ((code >> 6) & 0x3F)));
      putchar((int)(0x80 | (code & 0x3F)));
    }
  }
}

/* The cause of a file that cannot be read, or NULL when it can. */
static const char* unreadable(const char* path) {
  struct stat st;
  FILE* f;
  /* stat runs first so that a missing path and a folder each get their own message before the read
     test. */
  if (stat(path, &st) != 0) return errno == ENOENT ? "no such file" : strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a folder, not a file";
  /* Opening the file checks read permission, which stat alone does not. */
  f = fopen(path, "rb");
  if (!f) return strerror(errno);
  fclose(f);
  return NULL;
}

/* The checks run in order: the file must be readable, then the library must load it, then its
   encryption status must be accepted. */
int cli_load(int32_t lib, const char* path, const char* password, int allow_locked) {
  const char* cause = unreadable(path);
  int32_t status;
  if (cause) {
    cli_error("%s: %s", path, cause);
    return 0;
  }
  if (KestrelLoadFromFile(lib, path) != 1) {
    /* A reason from the library's tool hook is used when it is not empty; otherwise a generic
       cause is printed. */
    const char* reason = kestrel_tool_load_failure(lib);
    cli_error("%s: %s", path, reason && *reason ? reason : "not a PDF file, or too damaged to read");
    return 0;
  }
  status = KestrelEncryptionStatus(lib);
  /* Status 2 is refused unless the caller sets allow_locked. info sets it so it can still report
     what it can. */
  if (status == 2 && !allow_locked) {
    cli_error("%s: encrypted by a security handler the library does not support", path);
    return 0;
  }
  /* When a password is given, it is always tried, and a failed attempt ends the load. */
  if (status == 1 && password) {
    if (KestrelSetPassword(lib, password) == 0) {
      cli_error("%s: wrong password", path);
      return 0;
    }
  } else if (status == 1 && KestrelSecurityInfo(lib, 1) == 3 && !allow_locked) {
    cli_error("%s: needs a password (give it with --password)", path);
    return 0;
  }
  return 1;
}

int cli_save(int32_t lib, const char* path) {
  size_t n = strlen(path);
  /* The 32 extra bytes hold the ".kestrel-XXXXXX" suffix (15 characters) and the terminating zero. */
  char* temp = malloc(n + 32);
  int fd;
  mode_t mask;
  if (!temp) {
    cli_error("%s: out of memory", path);
    return 0;
  }
  snprintf(temp, n + 32, "%s.kestrel-XXXXXX", path);
  /* The temporary file sits beside the output, so the rename below stays within one file system.
     There, POSIX rename replaces the target in one step. */
  fd = mkstemp(temp);
  if (fd < 0) {
    cli_error("%s: cannot be written: %s", path, strerror(errno));
    free(temp);
    return 0;
  }
  /* mkstemp makes the file private; the output gets the usual permissions. */
  mask = umask(0);
  umask(mask);
  (void)fchmod(fd, 0666 & ~mask);
  /* The descriptor is only needed to set the mode. The library writes the file again by its name. */
  close(fd);
  if (KestrelSaveToFile(lib, temp) != 1) {
    cli_error("%s: cannot be written (the disk may be full)", path);
    unlink(temp);
    free(temp);
    return 0;
  }
  /* Until this rename succeeds, path is untouched. On any failure the temporary file is unlinked. */
  if (rename(temp, path) != 0) {
    cli_error("%s: cannot be written: %s", path, strerror(errno));
    unlink(temp);
    free(temp);
    return 0;
  }
  free(temp);
  return 1;
}

int cli_edit(const cli_args* a, const char* password, int print_count,
             int (*change)(int32_t lib, const cli_args* a)) {
  int32_t lib = cli_library();
  int ok;
  if (!lib) return EXIT_FAILED;
  /* The && chain stops at the first step that fails. Each step prints its own cause, so nothing
     more is reported here. */
  ok = cli_load(lib, a->args[0], password, 0) && change(lib, a) && cli_save(lib, a->args[1]);
  /* The count is printed only after the save has succeeded. */
  if (ok && print_count) printf("%d\n", (int)KestrelPageCount(lib));
  KestrelReleaseLibrary(lib);
  return ok ? EXIT_OK : EXIT_FAILED;
}

/* Returns at most capacity pages. For example, "1,3-5" gives 1, 3, 4, 5: "3" sets last to 3, and
   "-5" then adds 4 to 5. "-3" adds 1 to 3, because last starts at 0. */
int cli_parse_ranges(const char* ranges, int page_count, int32_t* pages, int capacity) {
  int count = 0;
  int32_t last = 0;
  size_t n = strlen(ranges), i, k = 0;
  char* list = malloc(n + 1);
  const char* p;
  if (!list) return 0;
  /* Only digits, commas and hyphens count; everything else is dropped. */
  for (i = 0; i < n; ++i)
    if ((ranges[i] >= '0' && ranges[i] <= '9') || ranges[i] == ',' || ranges[i] == '-')
      list[k++] = ranges[i];
  list[k] = 0;
  p = list;
  while (*p) {
    /* A hyphen starts a run whose end is the following number. */
    int run = *p == '-';
    int32_t number = 0;
    if (run) ++p;
    /* A comma, or a hyphen with no number after it, is skipped. A run's hyphen was already passed,
       so it is not skipped twice. */
    if (!(*p >= '0' && *p <= '9')) {
      if (!run) ++p;
      continue;
    }
    while (*p >= '0' && *p <= '9') {
      /* Once number reaches 100000000, further digits are read but no longer added, which keeps it
         within int32_t. */
      if (number < 100000000) number = number * 10 + (*p - '0');
      ++p;
    }
    if (run) {
      int32_t page;
      /* A run only counts upward from one past the last number: in "5-3", the "-3" adds nothing
         after page 5. */
      for (page = last + 1; page <= number && page <= page_count && count < capacity; ++page)
        pages[count++] = page;
      /* last never goes down through a run, so the next run starts past the highest end so far. */
      if (number > last) last = number;
    } else if (number >= 1) {
      if (number <= page_count && count < capacity) pages[count++] = number;
      last = number;
    }
  }
  free(list);
  return count;
}

static void print_command_help(const command* c) {
  printf("usage: kestrel %s\n\n%s\n", c->synopsis, c->summary);
  if (c->help && c->help[0]) printf("\n%s", c->help);
}

/* Without a command this exits with EXIT_USAGE; "--help" and "help" exit with EXIT_OK. */
static void print_help(void) {
  int i;
  printf(
      "usage: kestrel COMMAND [ARGUMENTS]\n"
      "       kestrel COMMAND --help\n"
      "       kestrel --version\n\n"
      "Reads, changes and writes PDF files with the Kestrel library.\n\n"
      "Commands:\n");
  for (i = 0; i < COMMAND_COUNT; ++i) printf("  %-9s %s\n", commands[i]->name, commands[i]->summary);
  printf(
      "\nFiles are written through a temporary file beside the output, so a\n"
      "command that fails leaves no half-written file behind. Exit status: 0 on\n"
      "success, 1 when the work failed, 2 for a wrong command line.\n");
}

/* The version is printed with cli_print_result, which uses the length of the library's string
   result. */
static int print_version(void) {
  int32_t lib = cli_library();
  const char* version;
  if (!lib) return EXIT_FAILED;
  version = KestrelLibraryVersion(lib);
  fputs("kestrel ", stdout);
  cli_print_result(lib, version);
  putchar('\n');
  KestrelReleaseLibrary(lib);
  return EXIT_OK;
}

/* what is appended to the message when given, such as the option that was not understood. */
static int usage_error(const command* c, const char* message, const char* what) {
  if (what)
    cli_error("%s: %s %s", c->name, message, what);
  else
    cli_error("%s: %s", c->name, message);
  fprintf(stderr, "usage: kestrel %s\n", c->synopsis);
  return EXIT_USAGE;
}

/* Options may appear anywhere among the positional arguments. When an option is repeated, the last
   value wins. */
static int run_command(const command* c, int argc, char** argv) {
  cli_args a;
  int i, result;
  memset(&a, 0, sizeof a);
  a.cmd = c;
  /* argc + 1 entries leave room for every argument plus a NULL end. They also keep the allocation
     non-empty when argc is 0. */
  a.args = calloc((size_t)argc + 1, sizeof(char*));
  if (!a.args) return EXIT_FAILED;
  for (i = 0; i < argc; ++i) {
    const char* arg = argv[i];
    /* --help anywhere on the line prints the command's help and runs nothing, even if other
       arguments are wrong. */
    if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
      print_command_help(c);
      free(a.args);
      return EXIT_OK;
    }
    /* Everything after "--" is positional, so file names that start with "-" can be given. */
    if (strcmp(arg, "--") == 0) {
      for (++i; i < argc; ++i) a.args[a.count++] = argv[i];
      break;
    }
    /* Only "--" starts an option. Single-dash words other than "-h", and "-" alone, are kept as
       positional arguments. */
    if (arg[0] == '-' && arg[1] == '-') {
      int k = option_index(c, arg + 2);
      if (k < 0) {
        free(a.args);
        return usage_error(c, "unknown option", arg);
      }
      if (c->options[k].takes_value) {
        if (i + 1 >= argc) {
          free(a.args);
          return usage_error(c, "a value is missing after", arg);
        }
        /* The value is taken from the next argument even when that argument begins with "--". */
        a.values[k] = argv[++i];
      }
      a.flags[k] = 1;
      continue;
    }
    a.args[a.count++] = argv[i];
  }
  /* max_args of -1 means no upper limit, as for merge and attach. */
  if (a.count < c->min_args || (c->max_args >= 0 && a.count > c->max_args)) {
    free(a.args);
    return usage_error(c, a.count < c->min_args ? "too few arguments" : "too many arguments",
                       NULL);
  }
  result = c->run(&a);
  free(a.args);
  return result;
}

/* Runs the command with the words after its name, so args[0] of each command is its first operand. */
int main(int argc, char** argv) {
  int i;
  if (argc < 2) {
    print_help();
    return EXIT_USAGE;
  }
  /* "help COMMAND" with an unknown COMMAND falls back to the general help and still exits with
     EXIT_OK. */
  if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0 ||
      strcmp(argv[1], "help") == 0) {
    if (argc > 2) {
      for (i = 0; i < COMMAND_COUNT; ++i)
        if (strcmp(argv[2], commands[i]->name) == 0) {
          print_command_help(commands[i]);
          return EXIT_OK;
        }
    }
    print_help();
    return EXIT_OK;
  }
  if (strcmp(argv[1], "--version") == 0) return print_version();
  for (i = 0; i < COMMAND_COUNT; ++i)
    if (strcmp(argv[1], commands[i]->name) == 0) return run_command(commands[i], argc - 2, argv + 2);
  cli_error("unknown command %s (kestrel --help lists the commands)", argv[1]);
  return EXIT_USAGE;
}
