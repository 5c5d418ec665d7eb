/* OpenSSL's own reader of a configuration file, asked as tests/oracles/owner.py
 * asks the other owners:
 *
 *     openssl_oracle FILE [SECTION NAME]...
 *
 * loads FILE with NCONF_load() and prints, for each SECTION NAME pair, the
 * value NCONF_get_string() gives (its $var and ${var} expanded as OpenSSL
 * expands them while it loads; a name missing from SECTION is looked up in
 * the default section, as OpenSSL does), as one record SECTION NUL NAME NUL
 * VALUE NUL; a name OpenSSL does not have prints nothing. With no pair, prints
 * every value of every section, in OpenSSL's order. Exits 2 when the file does
 * not load, with OpenSSL's line of the fault on standard error. */
#include <openssl/conf.h>
#include <openssl/err.h>
#include <stdio.h>
#include <string.h>

static void record(const char *section, const char *name, const char *value) {
  fwrite(section, 1, strlen(section) + 1, stdout);
  fwrite(name, 1, strlen(name) + 1, stdout);
  fwrite(value, 1, strlen(value) + 1, stdout);
}

int main(int argc, char **argv) {
  if (argc < 2 || argc % 2 != 0) {
    fprintf(stderr, "usage: %s FILE [SECTION NAME]...\n", argv[0]);
    return 2;
  }
  CONF *conf = NCONF_new(NULL);
  long errorLine = 0;
  if (conf == NULL || NCONF_load(conf, argv[1], &errorLine) <= 0) {
    fprintf(stderr, "openssl: %s does not load (line %ld)\n", argv[1], errorLine);
    ERR_print_errors_fp(stderr);
    NCONF_free(conf);
    return 2;
  }
  for (int i = 2; i + 1 < argc; i += 2) {
    const char *value = NCONF_get_string(conf, argv[i], argv[i + 1]);
    if (value != NULL) {
      record(argv[i], argv[i + 1], value);
    }
    ERR_clear_error();
  }
  if (argc == 2) {
    STACK_OF(OPENSSL_CSTRING) *sections = NCONF_get_section_names(conf);
    for (int i = 0; sections != NULL && i < sk_OPENSSL_CSTRING_num(sections); ++i) {
      const char *section = sk_OPENSSL_CSTRING_value(sections, i);
      STACK_OF(CONF_VALUE) *values = NCONF_get_section(conf, section);
      for (int j = 0; values != NULL && j < sk_CONF_VALUE_num(values); ++j) {
        const CONF_VALUE *value = sk_CONF_VALUE_value(values, j);
        record(section, value->name, value->value);
      }
    }
    sk_OPENSSL_CSTRING_free(sections);
  }
  NCONF_free(conf);
  return 0;
}
