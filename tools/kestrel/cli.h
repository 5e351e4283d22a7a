/* The kestrel tool's shared pieces: the command table, argument parsing,
 * opening and writing documents with messages a user can act on. */
#ifndef KESTREL_TOOL_CLI_H
#define KESTREL_TOOL_CLI_H

#include <stddef.h>
#include <stdint.h>

#include "kestrel/kestrel.h"

/* Exit statuses. */
enum { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

typedef struct command command;

/* A parsed command line: the positional arguments in order and the values of
 * the options the command accepts. */
typedef struct {
  const command* cmd;
  int count;       /* positional arguments */
  char** args;     /* positional arguments, in order */
  const char* values[8];
  int flags[8];
} cli_args;

/* One option of a command: "--name VALUE", or "--name" alone when it takes
 * no value. */
typedef struct {
  const char* name;
  int takes_value;
} cli_option;

struct command {
  const char* name;
  const char* synopsis; /* the usage line, after "kestrel " */
  const char* summary;  /* one line for the command list */
  const char* help;     /* the rest of --help */
  int min_args, max_args; /* positional arguments; max -1 for no limit */
  cli_option options[8];
  int (*run)(const cli_args* a);
};

/* The value of an option, or NULL when it was not given. */
const char* cli_value(const cli_args* a, const char* name);
int cli_flag(const cli_args* a, const char* name);

/* Prints "kestrel: " and the message to stderr, with a line end. */
void cli_error(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/* A library instance; prints an error and returns 0 when none can be made. */
int32_t cli_library(void);

/* Loads a file as a new document of the instance and selects it. With a
 * password the document is opened with it; without one, a document that
 * needs a password is refused unless allow_locked is set. Prints the cause
 * on failure and returns 0. */
int cli_load(int32_t lib, const char* path, const char* password, int allow_locked);

/* Saves the selected document to path through a temporary file beside it,
 * renamed over path only once the whole file is written. Prints the cause on
 * failure and returns 0; nothing is left behind then. */
int cli_save(int32_t lib, const char* path);

/* The edit commands' frame: loads args[0] (opened with password when not
 * NULL), lets change() work on it and saves the result as args[1]. change
 * prints the cause of a failure itself and returns 0. With print_count the
 * page count of the result is printed once it is saved. Returns the exit
 * status. */
int cli_edit(const cli_args* a, const char* password, int print_count,
             int (*change)(int32_t lib, const cli_args* a));

/* Copies a string result of the library (which may hold zero bytes) to
 * stdout. */
void cli_print_result(int32_t lib, const char* text);

/* Prints a string result held as host text (Windows-1252) as UTF-8, for
 * people to read. */
void cli_print_text(int32_t lib, const char* text);

/* Page numbers of a range list ("1,3-5", "-3"): every character other than
 * digits, "," and "-" is dropped; a number adds that page, "-n" adds every
 * page from one past the last added (or 1) up to n; 0 and pages beyond
 * page_count are left out. Returns the number of pages written to pages
 * (at most capacity). */
int cli_parse_ranges(const char* ranges, int page_count, int32_t* pages, int capacity);

/* The commands. */
extern const command cmd_info, cmd_merge, cmd_pages, cmd_rotate, cmd_compress, cmd_encrypt,
    cmd_decrypt, cmd_attach, cmd_outline, cmd_fonts, cmd_text, cmd_copy, cmd_demo;

#endif
