// What the static querka-cli alone needs of GnuTLS's static library.
//
// GnuTLS starts itself from a constructor in every program it is linked
// into, TLS or not, and that start (its system configuration, its random
// generator) costs some 0.25 ms of every run of querka-cli; the lookup over
// UDP needs none of it. Set before that constructor runs, the variable below
// keeps it from starting itself: TlsStart starts it (gnutls_global_init)
// when a TLS server is asked. querka-cli starts no other program, which
// might see the variable.
//
// The p11-kit functions that GnuTLS's static library refers to, for the
// static querka-cli alone: Debian ships p11-kit as a shared library only,
// and a static program cannot take one. GnuTLS calls them only for PKCS#11
// tokens and URLs (pkcs11:...), which the program never names: Debian's
// GnuTLS takes the system's roots from the file
// /etc/ssl/certs/ca-certificates.crt, and --tls-ca is read into memory
// before GnuTLS sees it. Should one be called all the same, the program
// stops rather than carry on with a token it does not have.
#include <cstdio>
#include <cstdlib>

namespace {

// Before every constructor of default priority, GnuTLS's among them.
__attribute__((constructor(101))) void KeepGnutlsFromStartingItself() { setenv("GNUTLS_NO_IMPLICIT_INIT", "1", 0); }

[[noreturn]] void Absent(const char* name) {
    std::fprintf(stderr, "querka-cli: %s: PKCS#11 is not built in\n", name);
    std::abort();
}

}  // namespace

#define QUERKA_ABSENT(name) \
    extern "C" [[noreturn]] void name() { Absent(#name); }

QUERKA_ABSENT(p11_kit_config_option)
QUERKA_ABSENT(p11_kit_message)
QUERKA_ABSENT(p11_kit_module_finalize)
QUERKA_ABSENT(p11_kit_module_get_flags)
QUERKA_ABSENT(p11_kit_module_get_name)
QUERKA_ABSENT(p11_kit_module_load)
QUERKA_ABSENT(p11_kit_module_release)
QUERKA_ABSENT(p11_kit_modules_load)
QUERKA_ABSENT(p11_kit_pin_file_callback)
QUERKA_ABSENT(p11_kit_pin_get_length)
QUERKA_ABSENT(p11_kit_pin_get_value)
QUERKA_ABSENT(p11_kit_pin_new_for_string)
QUERKA_ABSENT(p11_kit_pin_register_callback)
QUERKA_ABSENT(p11_kit_pin_request)
QUERKA_ABSENT(p11_kit_pin_unref)
QUERKA_ABSENT(p11_kit_pin_unregister_callback)
QUERKA_ABSENT(p11_kit_space_strdup)
QUERKA_ABSENT(p11_kit_space_strlen)
QUERKA_ABSENT(p11_kit_strerror)
QUERKA_ABSENT(p11_kit_uri_format)
QUERKA_ABSENT(p11_kit_uri_free)
QUERKA_ABSENT(p11_kit_uri_get_attribute)
QUERKA_ABSENT(p11_kit_uri_get_attributes)
QUERKA_ABSENT(p11_kit_uri_get_module_info)
QUERKA_ABSENT(p11_kit_uri_get_pin_source)
QUERKA_ABSENT(p11_kit_uri_get_pin_value)
QUERKA_ABSENT(p11_kit_uri_get_token_info)
QUERKA_ABSENT(p11_kit_uri_match_module_info)
QUERKA_ABSENT(p11_kit_uri_match_token_info)
QUERKA_ABSENT(p11_kit_uri_new)
QUERKA_ABSENT(p11_kit_uri_parse)
QUERKA_ABSENT(p11_kit_uri_set_attribute)
