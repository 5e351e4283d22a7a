/* The kestrel tool's file commands: info, merge, pages, rotate, compress,
 * encrypt, decrypt, attach, outline, fonts and copy. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "cli.h"
#include "frame/ToolHooks.h"

/* ---- info ---------------------------------------------------------------- */

typedef struct {
  /* Sizes are in points, portrait, with width the shorter side. */
  const char* name;
  double width, height;
} paper;

static const paper papers[] = {
    {"A3", 841.89, 1190.55},   {"A4", 595.28, 841.89},  {"A5", 419.53, 595.28},
    {"B5", 498.90, 708.66},    {"Letter", 612, 792},    {"Legal", 612, 1008},
    {"Tabloid", 792, 1224},    {"Executive", 522, 756},
};

/* Matches within 1 point on each side and in either orientation. For example, 842 x 595 is taken
   as a landscape A4. Returns NULL when no entry is that close. */
static const char* paper_name(double w, double h) {
  size_t i;
  for (i = 0; i < sizeof papers / sizeof papers[0]; ++i) {
    if (fabs(w - papers[i].width) < 1 && fabs(h - papers[i].height) < 1) return papers[i].name;
    if (fabs(h - papers[i].width) < 1 && fabs(w - papers[i].height) < 1) return papers[i].name;
  }
  return NULL;
}

/* Prints at most two decimals and drops trailing zeros and a bare point: 612.00 prints as "612",
   841.90 as "841.9" and 595.28 as "595.28". */
static void print_number(double v) {
  char text[64];
  char* end;
  snprintf(text, sizeof text, "%.2f", v);
  end = text + strlen(text) - 1;
  while (*end == '0') *end-- = 0;
  if (*end == '.') *end = 0;
  fputs(text, stdout);
}

/* A single page prints as "page 3: ..." and a run as "pages 1-4: ...". A rotation of 0 is left
   out. */
static void print_run(int first, int last, double w, double h, int rotation) {
  const char* name = paper_name(w, h);
  fputs(first == last ? "page " : "pages ", stdout);
  if (first == last)
    printf("%d: ", first);
  else
    printf("%d-%d: ", first, last);
  print_number(w);
  fputs(" x ", stdout);
  print_number(h);
  fputs(" pt", stdout);
  if (name) printf(" (%s)", name);
  if (rotation) printf(", turned %d degrees", rotation);
  putchar('\n');
}

/* Groups consecutive pages of the same width, height and rotation into one line each. The loop
   runs one step past the last page, with zero sizes, so the final run is printed. For example,
   with pages 1-3 at one size and page 4 at another, "pages 1-3" prints at step 4 and "page 4" at
   step 5. With no pages, nothing is printed. */
static void print_sizes(int32_t lib) {
  int32_t count = KestrelPageCount(lib), page;
  int first = 1, rotation = 0;
  double w = 0, h = 0;
  for (page = 1; page <= count + 1; ++page) {
    double pw = 0, ph = 0;
    int pr = 0;
    if (page <= count) {
      KestrelSelectPage(lib, page);
      pw = KestrelPageWidth(lib);
      ph = KestrelPageHeight(lib);
      pr = KestrelPageRotation(lib);
    }
    if (page > 1 && (page > count || pw != w || ph != h || pr != rotation)) {
      /* Only the first line carries the label; the following lines are indented to the same
         column. */
      fputs(first == 1 ? "Page size:     " : "               ", stdout);
      print_run(first, page - 1, w, h, rotation);
      first = page;
    }
    w = pw;
    h = ph;
    rotation = pr;
  }
}

/* A PDF date (D:YYYYMMDDHHmmSS+HH'mm') as YYYY-MM-DD HH:mm:SS +HH:mm; NULL
 * when the text is not such a date. */
static const char* readable_date(const char* text, int32_t length, char* out, size_t size) {
  int digits = 0;
  const char* zone;
  /* Needs "D:" and at least four digits, so anything shorter than 6 bytes is rejected. length
     bounds every read, because the text need not end in a zero byte. */
  if (length < 6 || text[0] != 'D' || text[1] != ':') return NULL;
  while (2 + digits < length && digits < 14 && text[2 + digits] >= '0' && text[2 + digits] <= '9')
    ++digits;
  /* An odd digit count, or fewer than four digits, is not a date. With only a year, the month and
     day default to "01" and the time to "00:00:00". */
  if (digits < 4 || digits % 2) return NULL;
  snprintf(out, size, "%.4s-%.2s-%.2s %.2s:%.2s:%.2s", text + 2, digits >= 6 ? text + 6 : "01",
           digits >= 8 ? text + 8 : "01", digits >= 10 ? text + 10 : "00",
           digits >= 12 ? text + 12 : "00", digits >= 14 ? text + 14 : "00");
  zone = text + 2 + digits;
  /* A trailing "Z" is printed as " UTC". An offset "+05'30'" gives " +05:30", and "+05" alone
     gives " +05:00". Anything else after the digits is ignored. */
  if (2 + digits < length && *zone == 'Z') {
    strncat(out, " UTC", size - strlen(out) - 1);
  } else if (2 + digits + 3 <= length && (*zone == '+' || *zone == '-')) {
    char offset[16];
    snprintf(offset, sizeof offset, " %c%.2s:%.2s", *zone, zone + 1,
             2 + digits + 6 <= length && zone[3] == '\'' ? zone + 4 : "00");
    strncat(out, offset, size - strlen(out) - 1);
  }
  return out;
}

/* The length is read before anything else, so it belongs to the text argument the caller just
   obtained. Entries with no text print no line at all. */
static void print_entry(int32_t lib, const char* label, const char* text) {
  char date[64];
  int32_t length = KestrelStringResultLength(lib);
  if (length <= 0) return;
  printf("%-15s", label);
  /* Text that reads as a date is printed as a date; everything else is printed as host text. */
  if (readable_date(text, length, date, sizeof date))
    fputs(date, stdout);
  else
    cli_print_text(lib, text);
  putchar('\n');
}

static void print_custom(int32_t lib) {
  /* The keys come as "A","B": each between double quotes, comma-separated. */
  const char* keys = KestrelGetCustomKeys(lib, 1);
  /* The key list is used by length rather than by a terminating zero. It is copied into a
     terminated buffer so strchr can walk it and each key can be cut in place. */
  int32_t length = KestrelStringResultLength(lib);
  char* list;
  char* p;
  if (length <= 0) return;
  list = malloc((size_t)length + 1);
  if (!list) return;
  memcpy(list, keys, (size_t)length);
  list[length] = 0;
  p = list;
  while ((p = strchr(p, '"')) != NULL) {
    char* end = strchr(p + 1, '"');
    const char* value;
    if (!end) break;
    *end = 0;
    value = KestrelGetCustomInformation(lib, p + 1);
    printf("%-15s", "Custom:");
    printf("%s = ", p + 1);
    cli_print_text(lib, value);
    putchar('\n');
    /* The search resumes after the closing quote, so the opening quote of the next key is found
       next. A key with no closing quote ends the loop. */
    p = end + 1;
  }
  free(list);
}

/* Only the answers 7, 8, 12 and 13 name a method. Any other answer gives the generic text. */
static const char* security_method(int32_t lib) {
  switch (KestrelSecurityInfo(lib, 10)) {
    case 7: return "RC4, 40-bit key";
    case 8: return "RC4, 128-bit key";
    case 12: return "AES, 128-bit key";
    case 13: return "AES, 256-bit key";
    default: return "standard security handler";
  }
}

static void print_security(int32_t lib) {
  static const struct {
    int item;
    const char* name;
  } permissions[] = {{4, "modify"},         {5, "copy"},        {6, "annotate"},
                     {7, "fill forms"},     {8, "accessibility"}, {9, "assemble"}};
  /* Status 0 and status 2 each print a single line. Every other status goes on to the method, the
     password and the permissions. */
  int32_t status = KestrelEncryptionStatus(lib);
  size_t i;
  const char* print;
  if (status == 0) {
    printf("%-15s%s\n", "Encryption:", "none");
    return;
  }
  if (status == 2) {
    printf("%-15s%s\n", "Encryption:", "by a security handler the library does not support");
    return;
  }
  printf("%-15s%s\n", "Encryption:", security_method(lib));
  printf("%-15s%s\n", "User password:",
         KestrelSecurityInfo(lib, 1) == 2 ? "none needed to open" : "needed to open");
  /* Printing has three outcomes. Each of the other permissions is shown as allowed only when its
     item answers 6. */
  switch (KestrelSecurityInfo(lib, 3)) {
    case 4: print = "allowed"; break;
    case 10: print = "low quality only"; break;
    default: print = "denied"; break;
  }
  printf("%-15sprint %s", "Permissions:", print);
  for (i = 0; i < sizeof permissions / sizeof permissions[0]; ++i)
    printf(", %s %s", permissions[i].name,
           KestrelSecurityInfo(lib, permissions[i].item) == 6 ? "allowed" : "denied");
  putchar('\n');
}

/* What loading tolerated or repaired, one line each. */
static void print_warnings(int32_t lib) {
  /* The total shown includes warnings that were counted but not kept. Only the kept ones, numbered
     from 1, can be printed. */
  int32_t count = kestrel_tool_warning_count(lib), dropped = kestrel_tool_warnings_dropped(lib);
  int32_t i;
  if (count == 0) {
    printf("%-15s%s\n", "Warnings:", "none");
    return;
  }
  printf("%-15s%d\n", "Warnings:", (int)(count + dropped));
  for (i = 1; i <= count; ++i) printf("  %s\n", kestrel_tool_warning(lib, i));
  if (dropped > 0) printf("  (%d more not kept)\n", (int)dropped);
}

static int run_info(const cli_args* a) {
  static const char* const labels[] = {"Author:",   "Title:",    "Subject:",  "Keywords:",
                                       "Creator:",  "Producer:", "Created:",  "Modified:"};
  const char* path = a->args[0];
  const char* password = cli_value(a, "password");
  int32_t lib = cli_library();
  int locked, i;
  if (!lib) return EXIT_FAILED;
  /* allow_locked is 1 here, so files the library cannot open, or that need a password nobody gave,
     are still described as far as possible. */
  if (!cli_load(lib, path, password, 1)) {
    KestrelReleaseLibrary(lib);
    return EXIT_FAILED;
  }
  /* This matches the cases cli_load lets through only because allow_locked is set. For them, the
     information entries are replaced by a hint. */
  locked = KestrelEncryptionStatus(lib) == 2 ||
           (KestrelEncryptionStatus(lib) == 1 && !password && KestrelSecurityInfo(lib, 1) == 3);
  printf("%-15s%s\n", "File:", path);
  print_entry(lib, "PDF version:", KestrelGetInformation(lib, 0));
  printf("%-15s%d\n", "Pages:", (int)KestrelPageCount(lib));
  print_sizes(lib);
  if (locked) {
    printf("%-15s%s\n", "Information:", "encrypted (give the password with --password)");
  } else {
    /* labels[0] goes with information item 1. Item 0 is the PDF version, printed above. */
    for (i = 1; i <= 8; ++i) print_entry(lib, labels[i - 1], KestrelGetInformation(lib, i));
    print_custom(lib);
  }
  print_security(lib);
  printf("%-15s%s\n", "Linearized:", KestrelLinearized(lib) ? "yes" : "no");
  printf("%-15s%d\n", "Outlines:", (int)KestrelOutlineCount(lib));
  print_warnings(lib);
  KestrelReleaseLibrary(lib);
  return EXIT_OK;
}

/* One positional argument, FILE, and one option that takes a value. */
const command cmd_info = {
    "info", "info FILE [--password P]",
    "Print what a PDF file holds: pages, page sizes, information, security.",
    "Lists the page count, the size and turn of every run of like pages, the\n"
    "information entries, the encryption and its permissions, whether the\n"
    "file is linearized, how many outline items (bookmarks) it has, and what\n"
    "the library tolerated or repaired while reading it (warnings).\n\n"
    "  --password P   open an encrypted file with the password P\n",
    1, 1, {{"password", 1}}, run_info};

/* ---- merge --------------------------------------------------------------- */

static int run_merge(const cli_args* a) {
  const char* out = a->args[0];
  int32_t lib = cli_library(), target;
  int i, ok = 0;
  if (!lib) return EXIT_FAILED;
  /* args[0] is OUT. The first input becomes the target that every later input is merged into. */
  if (!cli_load(lib, a->args[1], NULL, 0)) goto done;
  target = KestrelSelectedDocument(lib);
  for (i = 2; i < a->count; ++i) {
    int32_t source;
    if (!cli_load(lib, a->args[i], NULL, 0)) goto done;
    source = KestrelSelectedDocument(lib);
    /* Loading an input selects it, so the target is selected again before the merge. */
    KestrelSelectDocument(lib, target);
    if (KestrelMergeDocument(lib, source) != 1) {
      cli_error("%s: its pages could not be merged", a->args[i]);
      goto done;
    }
    /* The source document is dropped after its pages have been merged, and the target is selected
       again so later merges and the save use it. */
    KestrelRemoveDocument(lib, source);
    KestrelSelectDocument(lib, target);
  }
  if (!cli_save(lib, out)) goto done;
  printf("%s: %d pages\n", out, (int)KestrelPageCount(lib));
  ok = 1;
/* Every path out, success or failure, releases the instance once here. */
done:
  KestrelReleaseLibrary(lib);
  return ok ? EXIT_OK : EXIT_FAILED;
}

const command cmd_merge = {
    "merge", "merge OUT IN...",
    "Write the pages of every IN, in order, into one file OUT.",
    "Outlines, forms and the other parts the pages use come along.\n", 2, -1, {{0, 0}},
    run_merge};

/* ---- pages --------------------------------------------------------------- */

/* The pages of a range list; prints the cause and gives 0 when it names none
 * of the document's pages. The caller frees the list. */
static int32_t* listed_pages(int32_t lib, const cli_args* a, const char* ranges, int* n) {
  int32_t count = KestrelPageCount(lib);
  /* One extra slot keeps the allocation non-empty for a document with no pages. capacity is the
     page count, so a list that names pages more than count times is cut short. */
  int32_t* pages = malloc(sizeof(int32_t) * ((size_t)count + 1));
  if (!pages) return NULL;
  if (ranges) {
    *n = cli_parse_ranges(ranges, (int)count, pages, (int)count);
  } else {
    /* Without a range list, every page from 1 to count is listed in order. */
    for (*n = 0; *n < count; ++*n) pages[*n] = *n + 1;
  }
  /* This also rejects a document with no pages at all, since nothing can be listed then. */
  if (*n == 0) {
    cli_error("%s: the range list \"%s\" names no page of the %d it has", a->args[0],
              ranges ? ranges : "", (int)count);
    free(pages);
    return NULL;
  }
  return pages;
}

static int extract_pages(int32_t lib, const cli_args* a) {
  int n;
  /* The parsed list is only used to check that RANGES names some page. The library is then given
     the raw text. */
  int32_t* pages = listed_pages(lib, a, a->args[2], &n);
  if (!pages) return 0;
  free(pages);
  if (KestrelExtractPageRanges(lib, a->args[2]) != 1) {
    cli_error("%s: the pages could not be copied", a->args[0]);
    return 0;
  }
  return 1;
}

static int run_pages(const cli_args* a) {
  return cli_edit(a, cli_value(a, "password"), 0, extract_pages);
}

const command cmd_pages = {
    "pages", "pages IN OUT RANGES [--password P]",
    "Write the pages of IN that RANGES lists into a new file OUT.",
    "RANGES lists pages and runs of pages in the order wanted, such as\n"
    "\"1,3-5\" or \"4,1\"; \"-3\" means pages 1 to 3. A page may be listed twice.\n\n"
    "  --password P   open an encrypted file with the password P\n",
    3, 3, {{"password", 1}}, run_pages};

/* ---- rotate -------------------------------------------------------------- */

static int parse_angle(const char* text, long* angle) {
  char* end;
  *angle = strtol(text, &end, 10);
  /* Accepts whole numbers only, with nothing after the digits, that are multiples of 90 between
     -3600 and 3600. */
  return *text != 0 && *end == 0 && *angle % 90 == 0 && *angle >= -3600 && *angle <= 3600;
}

static int turn_pages(int32_t lib, const cli_args* a) {
  long angle = 0;
  int n, i;
  int32_t* pages = listed_pages(lib, a, a->count > 3 ? a->args[3] : NULL, &n);
  /* The angle was already checked by run_rotate, and change receives only the arguments, so it is
     parsed again here. */
  parse_angle(a->args[2], &angle);
  if (!pages) return 0;
  for (i = 0; i < n; ++i) {
    int32_t turned;
    /* The turn adds to the page's own; a page listed twice turns twice. */
    KestrelSelectPage(lib, pages[i]);
    /* For example, a page at 270 turned by 180 gives 450 % 360 = 90. A page at 0 turned by -90
       gives -90, which becomes 270 below. */
    turned = (KestrelPageRotation(lib) + (int32_t)angle) % 360;
    if (turned < 0) turned += 360;
    if (KestrelRotatePage(lib, turned) != 1) {
      cli_error("%s: page %d could not be turned", a->args[0], (int)pages[i]);
      free(pages);
      return 0;
    }
  }
  free(pages);
  return 1;
}

static int run_rotate(const cli_args* a) {
  long angle;
  if (!parse_angle(a->args[2], &angle)) {
    cli_error("rotate: the angle must be a multiple of 90 degrees, not %s", a->args[2]);
    /* A bad angle is reported as a command-line error before any file is read. */
    return EXIT_USAGE;
  }
  return cli_edit(a, cli_value(a, "password"), 0, turn_pages);
}

const command cmd_rotate = {
    "rotate", "rotate IN OUT ANGLE [RANGES] [--password P]",
    "Turn pages clockwise by ANGLE degrees (a multiple of 90) and write OUT.",
    "The turn adds to the one each page already has. Without RANGES every\n"
    "page turns; RANGES is a range list as for kestrel pages.\n\n"
    "  --password P   open an encrypted file with the password P\n",
    3, 4, {{"password", 1}}, run_rotate};

/* ---- compress ------------------------------------------------------------ */

static int compress_content(int32_t lib, const cli_args* a) {
  /* The steps run in order and stop at the first one that fails: content, then images, then fonts. */
  if (KestrelCompressContent(lib) != 1 || KestrelCompressImages(lib, 1) != 1 ||
      KestrelCompressFonts(lib, 1) != 1) {
    cli_error("%s: its content could not be compressed", a->args[0]);
    return 0;
  }
  return 1;
}

static int run_compress(const cli_args* a) {
  return cli_edit(a, cli_value(a, "password"), 0, compress_content);
}

const command cmd_compress = {
    "compress", "compress IN OUT [--password P]",
    "Compress the page content of IN and write OUT.",
    "Every page's content streams are compressed with Flate.\n\n"
    "  --password P   open an encrypted file with the password P\n",
    2, 2, {{"password", 1}}, run_compress};

/* ---- encrypt and decrypt ------------------------------------------------- */

static const struct {
  const char* name;
  /* The position of the permission among the eight allow arguments passed to
     KestrelEncodePermissions. */
  int index; /* argument of KestrelEncodePermissions, 0-based */
} permission_names[] = {
    {"print", 0},   {"copy", 1},          {"modify", 2},   {"annotate", 3},
    {"forms", 4},   {"accessibility", 5}, {"assemble", 6}, {"print-high", 7},
};

/* The strength and permissions asked for; prints the mistake and gives 0 for
 * a wrong command line. */
static int encryption_asked(const cli_args* a, int* strength, int allow[8]) {
  const char* strength_text = cli_value(a, "strength");
  const char* deny = cli_value(a, "deny");
  int i;
  /* Everything is allowed and the strength is 2 unless the options say otherwise. 2 is also what
     "aes-128" selects. */
  for (i = 0; i < 8; ++i) allow[i] = 1;
  *strength = 2;
  if (!cli_value(a, "owner")) {
    cli_error("encrypt: --owner PASSWORD is needed");
    return 0;
  }
  if (strength_text) {
    if (strcmp(strength_text, "rc4-40") == 0)
      *strength = 0;
    else if (strcmp(strength_text, "rc4-128") == 0)
      *strength = 1;
    else if (strcmp(strength_text, "aes-128") != 0) {
      cli_error("encrypt: unknown strength %s (rc4-40, rc4-128 or aes-128)", strength_text);
      return 0;
    }
  }
  if (deny) {
    const char* p = deny;
    while (*p) {
      /* Each comma-separated word is matched exactly. For example, "print,copy" clears allow[0]
         and allow[1], and then allow[7] below. */
      size_t n = strcspn(p, ","), k;
      int found = 0;
      for (k = 0; k < sizeof permission_names / sizeof permission_names[0]; ++k) {
        if (strlen(permission_names[k].name) == n && strncmp(p, permission_names[k].name, n) == 0) {
          allow[permission_names[k].index] = 0;
          found = 1;
        }
      }
      /* Empty words, as in "copy,,print", are skipped. */
      if (!found && n > 0) {
        cli_error("encrypt: unknown permission %.*s (print, print-high, modify, copy, "
                  "annotate, forms, accessibility, assemble)",
                  (int)n, p);
        return 0;
      }
      p += n;
      if (*p == ',') ++p;
    }
    /* Denying printing denies printing at full quality too. */
    if (!allow[0]) allow[7] = 0;
  }
  return 1;
}

static int encrypt_document(int32_t lib, const cli_args* a) {
  const char* user = cli_value(a, "user");
  int strength, allow[8];
  /* run_encrypt has already rejected a bad command line, so only the filled-in values are used
     here. */
  encryption_asked(a, &strength, allow);
  if (KestrelEncryptionStatus(lib) != 0) {
    cli_error("%s: is encrypted already (kestrel decrypt removes that first)", a->args[0]);
    return 0;
  }
  /* Without --user, the user password is empty. */
  if (KestrelEncrypt(lib, cli_value(a, "owner"), user ? user : "", strength,
                     KestrelEncodePermissions(lib, allow[0], allow[1], allow[2], allow[3],
                                              allow[4], allow[5], allow[6], allow[7])) != 1) {
    /* The library's last error code is printed with the message. */
    cli_error("%s: could not be encrypted (error %d)", a->args[0], (int)KestrelLastErrorCode(lib));
    return 0;
  }
  return 1;
}

static int run_encrypt(const cli_args* a) {
  int strength, allow[8];
  /* The options are checked before anything is loaded, so a mistake exits with EXIT_USAGE and no
     file is touched. */
  if (!encryption_asked(a, &strength, allow)) return EXIT_USAGE;
  /* No password is passed, so cli_load refuses an input that needs one. */
  return cli_edit(a, NULL, 0, encrypt_document);
}

const command cmd_encrypt = {
    "encrypt",
    "encrypt IN OUT --owner P [--user P] [--strength S] [--deny LIST]",
    "Write an encrypted copy of IN as OUT.",
    "  --owner P      the owner password, which grants every permission\n"
    "  --user P       the password needed to open the file (default: none)\n"
    "  --strength S   rc4-40, rc4-128 or aes-128 (default aes-128)\n"
    "  --deny LIST    permissions taken away, comma-separated: print,\n"
    "                 print-high, modify, copy, annotate, forms,\n"
    "                 accessibility, assemble\n",
    2, 2, {{"owner", 1}, {"user", 1}, {"strength", 1}, {"deny", 1}}, run_encrypt};

static int decrypt_document(int32_t lib, const cli_args* a) {
  if (KestrelEncryptionStatus(lib) == 0) {
    cli_error("%s: is not encrypted", a->args[0]);
    return 0;
  }
  if (KestrelDecrypt(lib) != 1) {
    cli_error("%s: could not be decrypted", a->args[0]);
    return 0;
  }
  return 1;
}

static int run_decrypt(const cli_args* a) {
  const char* password = cli_value(a, "password");
  /* Without --password, the empty password is passed, so cli_load tries it instead of refusing a
     document that needs a password. */
  return cli_edit(a, password ? password : "", 0, decrypt_document);
}

const command cmd_decrypt = {
    "decrypt", "decrypt IN OUT [--password P]",
    "Write a copy of the encrypted IN without its encryption as OUT.",
    "  --password P   the user or the owner password (default: the empty one)\n", 2, 2,
    {{"password", 1}}, run_decrypt};

/* ---- attach -------------------------------------------------------------- */

static const char* base_name(const char* path) {
  /* Only "/" separates folders here. */
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

static const char* media_type(const char* path) {
  static const struct {
    const char* ext;
    const char* type;
  } types[] = {{".txt", "text/plain"},      {".csv", "text/csv"},
               {".xml", "application/xml"}, {".json", "application/json"},
               {".pdf", "application/pdf"}, {".png", "image/png"},
               {".jpg", "image/jpeg"},      {".jpeg", "image/jpeg"},
               {".html", "text/html"},      {".zip", "application/zip"}};
  /* The extension is taken from the base name and compared without regard to case. "Data.JSON"
     gives application/json, and "a.tar.gz" gives the default, since only ".gz" is compared. */
  const char* dot = strrchr(base_name(path), '.');
  size_t i;
  if (dot)
    for (i = 0; i < sizeof types / sizeof types[0]; ++i)
      if (strcasecmp(dot, types[i].ext) == 0) return types[i].type;
  return "application/octet-stream";
}

static int attach_files(int32_t lib, const cli_args* a) {
  int i;
  for (i = 2; i < a->count; ++i) {
    /* Each file is embedded under its base name and read from its path as given. */
    if (KestrelEmbedFile(lib, base_name(a->args[i]), a->args[i], media_type(a->args[i])) != 1) {
      cli_error("%s: could not be attached (a file named %s is attached already?)", a->args[i],
                base_name(a->args[i]));
      return 0;
    }
  }
  return 1;
}

static int run_attach(const cli_args* a) {
  int i;
  /* Every file to attach is there before anything is loaded. */
  for (i = 2; i < a->count; ++i) {
    /* Opening each file only checks that it can be read. A file that cannot be read fails the
       command before the PDF is loaded or OUT is written. */
    FILE* f = fopen(a->args[i], "rb");
    if (!f) {
      cli_error("%s: cannot be read: %s", a->args[i], strerror(errno));
      return EXIT_FAILED;
    }
    fclose(f);
  }
  return cli_edit(a, cli_value(a, "password"), 0, attach_files);
}

const command cmd_attach = {
    "attach", "attach IN OUT FILE... [--password P]",
    "Embed files in IN, each under its own name, and write OUT.",
    "Readers list the files among the document's attachments.\n\n"
    "  --password P   open an encrypted file with the password P\n",
    3, -1, {{"password", 1}}, run_attach};

/* ---- outline ------------------------------------------------------------- */

static int run_outline(const cli_args* a) {
  int32_t lib = cli_library();
  int32_t item, next, depth = 0;
  /* --tsv takes no value, so its flag alone is read. */
  int tabs = cli_flag(a, "tsv");
  if (!lib) return EXIT_FAILED;
  if (!cli_load(lib, a->args[0], cli_value(a, "password"), 0)) {
    KestrelReleaseLibrary(lib);
    return EXIT_FAILED;
  }
  /* Walks the outline depth first, printing each item before its children. Given A with children B
     and C, followed by D: A prints at depth 0, B and C at depth 1, then C has no next item, so the
     walk climbs to A at depth 0 and moves on to D. */
  item = KestrelGetFirstOutline(lib);
  while (item) {
    int32_t page = KestrelGetOutlinePage(lib, item);
    const char* title = KestrelOutlineTitle(lib, item);
    if (tabs) {
      printf("%d\t%d\t", (int)depth, (int)page);
      /* The TSV title keeps the host bytes as they are. The indented form below converts them to
         UTF-8 for reading. */
      cli_print_result(lib, title);
    } else {
      int32_t i;
      for (i = 0; i < depth; ++i) fputs("  ", stdout);
      cli_print_text(lib, title);
      if (page > 0) printf("  (page %d)", (int)page);
    }
    putchar('\n');
    next = KestrelGetFirstChildOutline(lib, item);
    if (next) {
      ++depth;
      item = next;
      continue;
    }
    /* No children: the next sibling, or that of the nearest ancestor. */
    for (;;) {
      next = KestrelGetNextOutline(lib, item);
      /* At depth 0 there is no parent to climb to, so a top-level item with no next one ends the
         walk, with next at 0. */
      if (next || depth == 0) break;
      item = KestrelGetParentOutline(lib, item);
      --depth;
    }
    item = next;
  }
  KestrelReleaseLibrary(lib);
  return EXIT_OK;
}

const command cmd_outline = {
    "outline", "outline FILE [--tsv] [--password P]",
    "Print the outline (bookmarks) of FILE as an indented tree with pages.",
    "  --tsv          one line per item: depth (0 at the top), target page\n"
    "                 (0 for none) and title, separated by tabs\n"
    "  --password P   open an encrypted file with the password P\n",
    1, 1, {{"tsv", 0}, {"password", 1}}, run_outline};

/* ---- fonts --------------------------------------------------------------- */

static int run_fonts(const cli_args* a) {
  int32_t lib = cli_library();
  int32_t count, i;
  if (!lib) return EXIT_FAILED;
  if (!cli_load(lib, a->args[0], cli_value(a, "password"), 0)) {
    KestrelReleaseLibrary(lib);
    return EXIT_FAILED;
  }
  /* The fonts are searched before they are counted. They are then taken by their 1-based position,
     and each is selected before its type and name are read. */
  KestrelFindFonts(lib);
  count = KestrelFontCount(lib);
  for (i = 1; i <= count; ++i) {
    KestrelSelectFont(lib, KestrelGetFontID(lib, i));
    printf("%d\t", (int)KestrelFontType(lib));
    cli_print_result(lib, KestrelFontName(lib));
    putchar('\n');
  }
  KestrelReleaseLibrary(lib);
  return EXIT_OK;
}

const command cmd_fonts = {
    "fonts", "fonts FILE [--password P]",
    "Print the fonts a file uses: one line each, type number and name.",
    "  --password P   open an encrypted file with the password P\n", 1, 1, {{"password", 1}},
    run_fonts};

/* ---- text ---------------------------------------------------------------- */

static int run_text(const cli_args* a) {
  int32_t lib = cli_library();
  int32_t pages, p;
  long form = 0;
  /* --form is checked before the file is loaded. The instance already exists at that point, so it
     is released on that path too. */
  const char* formText = cli_value(a, "form");
  if (formText) {
    char* end = NULL;
    form = strtol(formText, &end, 10);
    /* The whole text must be a number from 0 to 4, with nothing after it. */
    if (*formText == '\0' || *end != '\0' || form < 0 || form > 4) {
      cli_error("--form takes 0 to 4, not %s", formText);
      if (lib) KestrelReleaseLibrary(lib);
      return EXIT_USAGE;
    }
  }
  if (!lib) return EXIT_FAILED;
  if (!cli_load(lib, a->args[0], cli_value(a, "password"), 0)) {
    KestrelReleaseLibrary(lib);
    return EXIT_FAILED;
  }
  pages = KestrelPageCount(lib);
  for (p = 1; p <= pages; ++p) {
    if (KestrelSelectPage(lib, p) != 1) {
      cli_error("%s: page %d cannot be read", a->args[0], (int)p);
      KestrelReleaseLibrary(lib);
      return EXIT_FAILED;
    }
    cli_print_result(lib, KestrelGetPageText(lib, (int32_t)form));
    /* Every page, including the last, ends with CR LF and a form feed, so pages can be split on
       the form feed. */
    fputs("\r\n\f", stdout);
  }
  KestrelReleaseLibrary(lib);
  return EXIT_OK;
}

const command cmd_text = {
    "text", "text FILE [--form N] [--password P]",
    "Print the text of every page of FILE, each page ended by a form feed.",
    "  --form N       0 plain text (the default), 2 one CSV line per text\n"
    "                 operator, 3 text blocks, 4 words (blocks with corners)\n"
    "  --password P   open an encrypted file with the password P\n",
    1, 1, {{"form", 1}, {"password", 1}}, run_text};

/* ---- copy ---------------------------------------------------------------- */

static int select_every_page(int32_t lib, const cli_args* a) {
  int32_t pages = KestrelPageCount(lib), p;
  /* Selecting every page reads the whole page tree, as editing would. */
  for (p = 1; p <= pages; ++p) {
    if (KestrelSelectPage(lib, p) != 1) {
      cli_error("%s: page %d cannot be read", a->args[0], (int)p);
      return 0;
    }
  }
  return 1;
}

static int run_copy(const cli_args* a) {
  /* print_count is 1, so the page count is printed after OUT has been saved. */
  return cli_edit(a, cli_value(a, "password"), 1, select_every_page);
}

const command cmd_copy = {
    "copy", "copy IN OUT [--password P]",
    "Read IN whole and write it again as OUT; prints the page count.",
    "Objects the library does not change are copied byte for byte.\n\n"
    "  --password P   open an encrypted file with the password P\n",
    2, 2, {{"password", 1}}, run_copy};
