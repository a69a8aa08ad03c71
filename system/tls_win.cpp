// The TLS client on Windows: SChannel through SSPI (secur32.dll), with the
// certificate checked here, step by step, by crypt32.dll (manual validation):
// the chain that CertGetCertificateChain builds, its trust status read bit by
// bit, then the SSL policy with the name, and for a server given by address
// the certificate's IP addresses. Every function used here is in Windows XP
// SP3 except RtlGetVersion, which is looked up when first needed; XP and
// Vista cannot make TLS 1.2 connections and get TlsError::NoTls12.
//
// What Wine does otherwise (Wine's SChannel is GnuTLS underneath), so that a
// test that holds under Wine is no proof for Windows:
// - it validates nothing by itself, even without manual validation;
// - a chain to a root it does not know comes back as status 0 from the SSL
//   policy, while the chain's TrustStatus says CERT_TRUST_IS_PARTIAL_CHAIN:
//   the trust status is read here before the policy is asked;
// - its SSL policy does not match an address against an IP address of the
//   certificate: that match is done here, on both systems;
// - it has no TLS 1.3.
#include <windows.h>
#include <wincrypt.h>
#include <subauth.h>
#define SCHANNEL_USE_BLACKLISTS  // SCH_CREDENTIALS and TLS_PARAMETERS
#include <schannel.h>
#define SECURITY_WIN32
#include <security.h>

#include <cstring>
#include <new>
#include <string>

#include "system/system_library_win.h"
#include "system/tls.h"

namespace querka {

namespace {

// The largest TLS record on the wire: its header, 16 KiB of data and the
// most that TLS 1.2 lets encryption add (RFC 5246 6.2.3). The handshake and
// the stream are read into room for one such record; SChannel takes records
// whole, so that a peer that sends a longer one fails the session.
constexpr std::size_t kRecordRoom = 5 + 16384 + 2048;
// A file of roots larger than this is not read (the system's whole bundle of
// public roots is about 200 KB).
constexpr DWORD kMaxCaFileSize = 4 * 1024 * 1024;
// The SSL policy's checks to leave out (SSL_EXTRA_CERT_CHAIN_POLICY_PARA's
// fdwChecks; wininet.h names them SECURITY_FLAG_IGNORE_UNKNOWN_CA and
// SECURITY_FLAG_IGNORE_CERT_CN_INVALID).
constexpr DWORD kIgnoreUnknownCa = 0x00000100;
constexpr DWORD kIgnoreNameInvalid = 0x00001000;

struct WindowsVersion {
    DWORD Major = 0;
    DWORD Minor = 0;
    DWORD Build = 0;
};

// The running Windows as it is, from RtlGetVersion (GetVersionEx reports
// what the program's manifest allows it to see).
const WindowsVersion& Running() {
    static const WindowsVersion version = [] {
        using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
        const auto rtlGetVersion = SystemFunctionAs<RtlGetVersionFunction>(L"ntdll.dll", "RtlGetVersion");
        WindowsVersion found;
        OSVERSIONINFOW info{};
        info.dwOSVersionInfoSize = sizeof info;
        if (rtlGetVersion != nullptr && rtlGetVersion(&info) == 0) {
            found.Major = info.dwMajorVersion;
            found.Minor = info.dwMinorVersion;
            found.Build = info.dwBuildNumber;
        }
        return found;
    }();
    return version;
}

bool AtLeast(DWORD major, DWORD minor) {
    const WindowsVersion& v = Running();
    return v.Major > major || (v.Major == major && v.Minor >= minor);
}

// TLS 1.2 came with Windows 7 (6.1); TLS 1.3 works from build 20348 (Server
// 2022, Windows 11) on, and only through SCH_CREDENTIALS; ALPN from 8.1 (6.3).
bool HasTls12() { return AtLeast(6, 1); }
bool HasTls13() { return Running().Major >= 10 && Running().Build >= 20348; }
bool HasAlpn() { return AtLeast(6, 3); }

// The ALPN offer for the first handshake call: a SEC_APPLICATION_PROTOCOLS
// with one list, ALPN's, of the one protocol "dot" (RFC 7858 3.2). The
// bytes: the lists' size, then the list's extension, its size, and the
// protocol with its length byte.
struct AlpnOffer {
    std::uint8_t Bytes[sizeof(ULONG) + sizeof(SEC_APPLICATION_PROTOCOL_NEGOTIATION_EXT) + sizeof(USHORT) + 4];
};

AlpnOffer DotAlpnOffer() {
    AlpnOffer offer{};
    const std::uint8_t protocol[] = {3, 'd', 'o', 't'};
    const auto listSize = static_cast<USHORT>(sizeof protocol);
    const auto listsSize = static_cast<ULONG>(sizeof offer.Bytes - sizeof(ULONG));
    const SEC_APPLICATION_PROTOCOL_NEGOTIATION_EXT extension = SecApplicationProtocolNegotiationExt_ALPN;
    std::uint8_t* at = offer.Bytes;
    std::memcpy(at, &listsSize, sizeof listsSize);
    at += sizeof listsSize;
    std::memcpy(at, &extension, sizeof extension);
    at += sizeof extension;
    std::memcpy(at, &listSize, sizeof listSize);
    at += sizeof listSize;
    std::memcpy(at, protocol, sizeof protocol);
    return offer;
}

}  // namespace

struct TlsSession {
    net::Socket Socket = net::kInvalidSocket;
    CredHandle Credentials{};
    CtxtHandle Context{};
    bool HasCredentials = false;
    bool HasContext = false;
    SecPkgContext_StreamSizes Sizes{};
    // Bytes of the stream not yet taken by SChannel.
    std::uint8_t Received[kRecordRoom];
    std::size_t ReceivedLength = 0;
    // Decrypted bytes not yet handed to the caller.
    std::uint8_t Plain[kRecordRoom];
    std::size_t PlainStart = 0;
    std::size_t PlainLength = 0;
    // A record on its way out.
    std::uint8_t Sending[kRecordRoom];
    // The peer's close_notify has come.
    bool PeerClosed = false;
    // The roots of TlsSettings::CaFile, when given.
    HCERTSTORE Roots = nullptr;
    // TLS 1.3 was negotiated: its messages after the handshake are taken.
    bool Tls13 = false;
};

namespace {

void Free(TlsSession* s) {
    if (s->HasContext) DeleteSecurityContext(&s->Context);
    if (s->HasCredentials) FreeCredentialsHandle(&s->Credentials);
    if (s->Roots != nullptr) CertCloseStore(s->Roots, 0);
    delete s;
}

// Credentials for a client that offers TLS 1.2, and 1.3 where the system
// negotiates it, and checks the server's certificate itself.
SECURITY_STATUS AcquireClientCredentials(TlsSession* s) {
    const DWORD flags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    TimeStamp expiry;
    char package[] = UNISP_NAME_A;
    if (HasTls13()) {
        TLS_PARAMETERS parameters{};
        parameters.grbitDisabledProtocols = ~static_cast<DWORD>(SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT);
        SCH_CREDENTIALS credentials{};
        credentials.dwVersion = SCH_CREDENTIALS_VERSION;
        credentials.dwFlags = flags;
        credentials.cTlsParameters = 1;
        credentials.pTlsParameters = &parameters;
        return AcquireCredentialsHandleA(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &credentials, nullptr,
                                         nullptr, &s->Credentials, &expiry);
    }
    SCHANNEL_CRED credentials{};
    credentials.dwVersion = SCHANNEL_CRED_VERSION;
    credentials.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    credentials.dwFlags = flags;
    return AcquireCredentialsHandleA(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &credentials, nullptr, nullptr,
                                     &s->Credentials, &expiry);
}

// Why a handshake that SChannel ended failed: an offer the server would not
// take (no version or cipher in common, or its protocol_version alert), or
// anything else.
TlsError HandshakeError(SECURITY_STATUS status) {
    if (status == SEC_E_ALGORITHM_MISMATCH || status == SEC_E_UNSUPPORTED_FUNCTION) return TlsError::NoCommonVersion;
    return TlsError::Handshake;
}

// Sends a token of SChannel's, all of it before `deadline`, and frees it.
net::Outcome SendToken(TlsSession* s, SecBuffer& token, net::Deadline deadline) {
    if (token.pvBuffer == nullptr) return net::Outcome::Ok;
    const net::Outcome sent =
        token.cbBuffer == 0 ? net::Outcome::Ok : net::SendAll(s->Socket, token.pvBuffer, token.cbBuffer, deadline);
    FreeContextBuffer(token.pvBuffer);
    token.pvBuffer = nullptr;
    return sent;
}

// Reads what has arrived behind the bytes held: None, or why not.
TlsError ReadMore(TlsSession* s, net::Deadline deadline) {
    if (s->ReceivedLength == sizeof s->Received) return TlsError::Handshake;
    const net::Transfer got =
        net::Recv(s->Socket, s->Received + s->ReceivedLength, sizeof s->Received - s->ReceivedLength, deadline);
    if (got.Outcome == net::Outcome::TimedOut) return TlsError::TimedOut;
    if (got.Outcome != net::Outcome::Ok || got.Bytes == 0) return TlsError::Handshake;
    s->ReceivedLength += got.Bytes;
    return TlsError::None;
}

// Keeps the `extra` bytes at the end of what was held, which SChannel did
// not take, and drops the rest.
void KeepExtra(TlsSession* s, const SecBuffer& extra) {
    if (extra.BufferType != SECBUFFER_EXTRA || extra.cbBuffer == 0 || extra.cbBuffer > s->ReceivedLength) {
        s->ReceivedLength = 0;
        return;
    }
    std::memmove(s->Received, s->Received + s->ReceivedLength - extra.cbBuffer, extra.cbBuffer);
    s->ReceivedLength = extra.cbBuffer;
}

// The handshake's round trips, from the first ClientHello (`first`) or from
// a message that the server sent after it (a renegotiation, or TLS 1.3's
// post-handshake messages), until SChannel is done. `target` is the SNI name,
// or null. After the handshake SChannel is called first with what is held,
// even nothing, as DecryptMessage's SEC_I_RENEGOTIATE asks.
TlsError Negotiate(TlsSession* s, char* target, bool first, net::Deadline deadline) {
    const DWORD wanted = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                         ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_MANUAL_CRED_VALIDATION;
    AlpnOffer alpn = DotAlpnOffer();
    bool credentialsAsked = false;
    bool needInput = false;
    for (;;) {
        if (needInput) {
            const TlsError read = ReadMore(s, deadline);
            if (read != TlsError::None) return read;
        }
        SecBuffer in[2] = {};
        SecBufferDesc inDesc = {SECBUFFER_VERSION, 2, in};
        if (first) {
            in[0] = {sizeof alpn.Bytes, SECBUFFER_APPLICATION_PROTOCOLS, alpn.Bytes};
            inDesc.cBuffers = 1;
        } else {
            in[0] = {static_cast<ULONG>(s->ReceivedLength), SECBUFFER_TOKEN, s->Received};
            in[1] = {0, SECBUFFER_EMPTY, nullptr};
        }
        SecBuffer out[1] = {{0, SECBUFFER_TOKEN, nullptr}};
        SecBufferDesc outDesc = {SECBUFFER_VERSION, 1, out};
        ULONG granted = 0;
        const bool withInput = !first || HasAlpn();
        const SECURITY_STATUS status =
            InitializeSecurityContextA(&s->Credentials, first ? nullptr : &s->Context, target, wanted, 0, 0,
                                       withInput ? &inDesc : nullptr, 0, &s->Context, &outDesc, &granted, nullptr);
        if (first && (status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK)) s->HasContext = true;
        first = false;
        // A token to send comes with success, with a step to go on, and with
        // some failures (the alert that tells the server why).
        const net::Outcome sent = SendToken(s, out[0], deadline);
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            needInput = true;
            continue;
        }
        if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED && status != SEC_I_INCOMPLETE_CREDENTIALS) {
            return HandshakeError(status);
        }
        if (sent == net::Outcome::TimedOut) return TlsError::TimedOut;
        if (sent != net::Outcome::Ok) return TlsError::Handshake;
        if (status == SEC_I_INCOMPLETE_CREDENTIALS) {
            // The server asks for a certificate of ours, which there is
            // none of: once more without, as SCH_CRED_NO_DEFAULT_CREDS says.
            if (credentialsAsked) return TlsError::Handshake;
            credentialsAsked = true;
            needInput = false;
            continue;
        }
        const std::size_t held = s->ReceivedLength;
        if (inDesc.cBuffers == 2) {
            KeepExtra(s, in[1]);
        } else {
            s->ReceivedLength = 0;
        }
        if (status == SEC_E_OK) return TlsError::None;
        // Go on with what is left, or read more when SChannel took nothing
        // of it and sent nothing: a peer cannot keep this loop turning
        // without sending.
        needInput = s->ReceivedLength == 0 || (s->ReceivedLength == held && out[0].cbBuffer == 0);
    }
}

// The SHA-256 of `data` by the system's AES provider (Windows XP SP3 on).
bool Sha256(const BYTE* data, DWORD length, std::uint8_t* digest) {
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return false;
    HCRYPTHASH hash = 0;
    bool done = false;
    if (CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) {
        DWORD size = 32;
        done =
            CryptHashData(hash, data, length, 0) && CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0) && size == 32;
        CryptDestroyHash(hash);
    }
    CryptReleaseContext(provider, 0);
    return done;
}

// Whether the SHA-256 of the certificate's SubjectPublicKeyInfo, in DER as
// the system encodes it, is `pin`: 1 or 0, -1 when it cannot be taken.
int PinMatches(PCCERT_CONTEXT certificate, const std::array<std::uint8_t, 32>& pin) {
    CERT_PUBLIC_KEY_INFO* key = &certificate->pCertInfo->SubjectPublicKeyInfo;
    DWORD size = 0;
    if (!CryptEncodeObject(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, key, nullptr, &size) || size == 0) return -1;
    std::string der(size, '\0');
    auto* bytes = reinterpret_cast<BYTE*>(der.data());
    std::uint8_t digest[32];
    if (!CryptEncodeObject(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, key, bytes, &size) ||
        !Sha256(bytes, size, digest)) {
        return -1;
    }
    return std::memcmp(digest, pin.data(), sizeof digest) == 0 ? 1 : 0;
}

// The file (a UTF-8 path) whole, at most kMaxCaFileSize bytes; false when it
// cannot be read or is longer.
bool ReadWholeFile(const std::string& path, std::string* contents) {
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
    if (wide <= 0) return false;
    std::wstring name(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, name.data(), wide);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    contents->clear();
    char chunk[16384];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, chunk, sizeof chunk, &got, nullptr) != FALSE) && got > 0) {
        if (contents->size() + got > kMaxCaFileSize) {
            ok = false;
            break;
        }
        contents->append(chunk, got);
    }
    CloseHandle(file);
    return ok;
}

// A store in memory with every certificate of the PEM file at `path`; null
// when the file cannot be read or holds none.
HCERTSTORE LoadRoots(const std::string& path) {
    std::string pem;
    if (!ReadWholeFile(path, &pem)) return nullptr;
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    if (store == nullptr) return nullptr;
    static constexpr char kBegin[] = "-----BEGIN CERTIFICATE-----";
    static constexpr char kEnd[] = "-----END CERTIFICATE-----";
    int added = 0;
    std::size_t at = 0;
    // Each round moves past one block, so the rounds are at most the file's
    // size over a block's least size.
    while ((at = pem.find(kBegin, at)) != std::string::npos) {
        const std::size_t end = pem.find(kEnd, at);
        if (end == std::string::npos) break;
        const std::size_t blockEnd = end + sizeof kEnd - 1;
        const char* block = pem.data() + at;
        const auto blockLength = static_cast<DWORD>(blockEnd - at);
        DWORD size = 0;
        if (CryptStringToBinaryA(block, blockLength, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr) &&
            size > 0) {
            std::string der(size, '\0');
            auto* bytes = reinterpret_cast<BYTE*>(der.data());
            if (CryptStringToBinaryA(block, blockLength, CRYPT_STRING_BASE64HEADER, bytes, &size, nullptr, nullptr) &&
                CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, bytes, size, CERT_STORE_ADD_USE_EXISTING,
                                                 nullptr)) {
                ++added;
            }
        }
        at = blockEnd;
    }
    if (added == 0) {
        CertCloseStore(store, 0);
        return nullptr;
    }
    return store;
}

// Whether the certificate carries `address` among its IP addresses
// (subjectAltName iPAddress, RFC 5280 4.2.1.6).
bool HasIpAddress(PCCERT_CONTEXT certificate, const net::Address& address) {
    const std::size_t length = address.Family == net::AddressFamily::IPv4   ? 4
                               : address.Family == net::AddressFamily::IPv6 ? 16
                                                                            : 0;
    if (length == 0) return false;
    const CERT_INFO* info = certificate->pCertInfo;
    const CERT_EXTENSION* extension = CertFindExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension);
    if (extension == nullptr) return false;
    CERT_ALT_NAME_INFO* names = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData, extension->Value.cbData,
                             CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &size)) {
        return false;
    }
    bool found = false;
    for (DWORD i = 0; i < names->cAltEntry && !found; ++i) {
        const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
        found = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && entry.IPAddress.cbData == length &&
                std::memcmp(entry.IPAddress.pbData, address.Bytes.data(), length) == 0;
    }
    LocalFree(names);
    return found;
}

// The chain's trust status, read by the bits: the errors that make the
// chain fail. With `roots` (the roots that replace the system's), a chain
// must end at one of them; not being one of the system's roots is then no
// error.
TlsError ChainTrust(PCCERT_CHAIN_CONTEXT chain, HCERTSTORE roots) {
    DWORD errors = chain->TrustStatus.dwErrorStatus;
    // Time nesting is no longer a rule (RFC 5280 drops it).
    errors &= ~static_cast<DWORD>(CERT_TRUST_IS_NOT_TIME_NESTED);
    if (roots != nullptr) {
        if (chain->cChain == 0 || chain->rgpChain[0]->cElement == 0) return TlsError::UntrustedRoot;
        const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
        PCCERT_CONTEXT top = simple->rgpElement[simple->cElement - 1]->pCertContext;
        PCCERT_CONTEXT found =
            CertFindCertificateInStore(roots, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, top, nullptr);
        if (found == nullptr) return TlsError::UntrustedRoot;
        CertFreeCertificateContext(found);
        // A root of the file is trusted whether or not it signs itself.
        errors &= ~static_cast<DWORD>(CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN);
    }
    if ((errors & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN)) != 0) return TlsError::UntrustedRoot;
    if ((errors & CERT_TRUST_IS_NOT_TIME_VALID) != 0) return TlsError::Expired;
    // Anything else (a signature that does not hold, a CA that may not sign,
    // a certificate not for servers, a cycle, a distrusted certificate) is a
    // chain that does not lead to a trusted root either.
    return errors == 0 ? TlsError::None : TlsError::UntrustedRoot;
}

// The SSL policy on the chain, with the name (wide) when there is one.
TlsError SslPolicy(PCCERT_CHAIN_CONTEXT chain, const std::wstring* name, bool ownRoots) {
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    if (ownRoots) ssl.fdwChecks |= kIgnoreUnknownCa;
    if (name == nullptr) {
        ssl.fdwChecks |= kIgnoreNameInvalid;
    } else {
        ssl.pwszServerName = const_cast<wchar_t*>(name->c_str());
    }
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.dwFlags = ownRoots ? CERT_CHAIN_POLICY_ALLOW_UNKNOWN_CA_FLAG : 0;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof status;
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status)) {
        return TlsError::UntrustedRoot;
    }
    switch (static_cast<HRESULT>(status.dwError)) {
    case S_OK: return TlsError::None;
    case CERT_E_CN_NO_MATCH: return TlsError::NameMismatch;
    case CERT_E_EXPIRED: return TlsError::Expired;
    default: return TlsError::UntrustedRoot;
    }
}

// The chain to a trusted root (the system's, or `roots` in their place),
// the dates, and the name or the address: None when all hold.
TlsError CheckCertificate(PCCERT_CONTEXT certificate, const TlsSettings& settings, HCERTSTORE roots) {
    const bool byName = !settings.AuthenticationName.empty();
    std::wstring name;
    if (byName) {
        const int wide = MultiByteToWideChar(CP_UTF8, 0, settings.AuthenticationName.c_str(), -1, nullptr, 0);
        if (wide <= 0) return TlsError::NameMismatch;
        name.assign(static_cast<std::size_t>(wide), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, settings.AuthenticationName.c_str(), -1, name.data(), wide);
        name.resize(static_cast<std::size_t>(wide) - 1);
    }
    HCERTSTORE more = certificate->hCertStore;  // what the server sent with it
    if (roots != nullptr) {
        more = CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr);
        if (more == nullptr) return TlsError::Unavailable;
        CertAddStoreToCollection(more, certificate->hCertStore, 0, 0);
        CertAddStoreToCollection(more, roots, 0, 0);
    }
    char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
    char* usages[] = {serverAuth};
    CERT_CHAIN_PARA parameters{};
    parameters.cbSize = sizeof parameters;
    parameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    parameters.RequestedUsage.Usage.cUsageIdentifier = 1;
    parameters.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    TlsError error = TlsError::UntrustedRoot;
    if (CertGetCertificateChain(nullptr, certificate, nullptr, more, &parameters, 0, nullptr, &chain)) {
        error = ChainTrust(chain, roots);
        if (error == TlsError::None) error = SslPolicy(chain, byName ? &name : nullptr, roots != nullptr);
        if (error == TlsError::None && !byName && !HasIpAddress(certificate, settings.AuthenticationAddress)) {
            error = TlsError::NameMismatch;
        }
        CertFreeCertificateChain(chain);
    }
    if (roots != nullptr) CertCloseStore(more, 0);
    return error;
}

// The negotiated version into the report; false for one below TLS 1.2.
bool RecordVersion(TlsSession* s, TlsReport* report) {
    SecPkgContext_ConnectionInfo info{};
    if (QueryContextAttributesA(&s->Context, SECPKG_ATTR_CONNECTION_INFO, &info) != SEC_E_OK) return false;
    const char* version = (info.dwProtocol & SP_PROT_TLS1_3_CLIENT) != 0   ? "TLS 1.3"
                          : (info.dwProtocol & SP_PROT_TLS1_2_CLIENT) != 0 ? "TLS 1.2"
                                                                           : nullptr;
    if (version == nullptr) return false;
    s->Tls13 = (info.dwProtocol & SP_PROT_TLS1_3_CLIENT) != 0;
    std::memcpy(report->Version, version, std::strlen(version) + 1);
    return true;
}

// Whether the chain is checked: always but when the pin alone is the check,
// or none is.
bool CheckChain(const TlsSettings& settings) {
    return !settings.Insecure && (!settings.HasPin || !settings.CaFile.empty());
}

// The checks that `settings` ask for on the server's certificate, once the
// handshake has ended and before any query is sent: the pin first, then the
// chain, the dates and the name or address.
TlsError CheckServer(TlsSession* s, const TlsSettings& settings, TlsReport* report) {
    if (settings.Insecure) return TlsError::None;
    PCCERT_CONTEXT certificate = nullptr;
    if (QueryContextAttributesA(&s->Context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) != SEC_E_OK ||
        certificate == nullptr) {
        return TlsError::UntrustedRoot;
    }
    TlsError error = TlsError::None;
    if (settings.HasPin) {
        const int matched = PinMatches(certificate, settings.Pin);
        report->PinMatched = matched > 0 ? 1 : 0;
        if (matched < 0) error = TlsError::Unavailable;
        if (matched == 0) error = TlsError::PinMismatch;
    }
    // Alone, the pin is the whole check; with roots of the user's, both hold.
    if (error == TlsError::None && CheckChain(settings)) {
        error = CheckCertificate(certificate, settings, s->Roots);
        report->Verified = error == TlsError::None;
    }
    CertFreeCertificateContext(certificate);
    return error;
}

}  // namespace

TlsSession* TlsStart(net::Socket socket, const TlsSettings& settings, net::Deadline deadline, TlsReport* report) {
    *report = TlsReport{};
    if (!HasTls12()) {
        report->Error = TlsError::NoTls12;
        return nullptr;
    }
    auto* s = new (std::nothrow) TlsSession;
    if (s == nullptr) {
        report->Error = TlsError::Unavailable;
        return nullptr;
    }
    s->Socket = socket;
    const SECURITY_STATUS acquired = AcquireClientCredentials(s);
    if (acquired != SEC_E_OK) {
        // An SChannel that knows no TLS 1.2 (turned off in the registry).
        report->Error = acquired == SEC_E_ALGORITHM_MISMATCH ? TlsError::NoTls12 : TlsError::Unavailable;
        Free(s);
        return nullptr;
    }
    s->HasCredentials = true;
    // The roots are read before anything is sent.
    if (CheckChain(settings) && !settings.CaFile.empty()) {
        s->Roots = LoadRoots(settings.CaFile);
        if (s->Roots == nullptr) {
            report->Error = TlsError::BadCaFile;
            Free(s);
            return nullptr;
        }
    }
    // SNI carries a name, never an address (RFC 6066 3).
    std::string target = settings.AuthenticationName;
    TlsError error = Negotiate(s, target.empty() ? nullptr : target.data(), true, deadline);
    if (error == TlsError::None && !RecordVersion(s, report)) error = TlsError::NoCommonVersion;
    if (error == TlsError::None &&
        QueryContextAttributesA(&s->Context, SECPKG_ATTR_STREAM_SIZES, &s->Sizes) != SEC_E_OK) {
        error = TlsError::Unavailable;
    }
    if (error == TlsError::None) error = CheckServer(s, settings, report);
    if (error != TlsError::None) {
        report->Error = error;
        report->Verified = false;
        Free(s);
        return nullptr;
    }
    return s;
}

net::Outcome TlsSend(TlsSession* session, const std::uint8_t* data, std::size_t length, net::Deadline deadline) {
    const SecPkgContext_StreamSizes& sizes = session->Sizes;
    std::uint8_t* record = session->Sending;
    if (sizes.cbHeader + sizes.cbMaximumMessage + sizes.cbTrailer > kRecordRoom) return net::Outcome::Failed;
    // One record for the whole when it fits (a query always does); a longer
    // message goes in as few records as it takes.
    while (length > 0) {
        const std::size_t part = length < sizes.cbMaximumMessage ? length : sizes.cbMaximumMessage;
        std::memcpy(record + sizes.cbHeader, data, part);
        SecBuffer buffers[4] = {
            {sizes.cbHeader, SECBUFFER_STREAM_HEADER, record},
            {static_cast<ULONG>(part), SECBUFFER_DATA, record + sizes.cbHeader},
            {sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, record + sizes.cbHeader + part},
            {0, SECBUFFER_EMPTY, nullptr},
        };
        SecBufferDesc desc = {SECBUFFER_VERSION, 4, buffers};
        if (EncryptMessage(&session->Context, 0, &desc, 0) != SEC_E_OK) return net::Outcome::Failed;
        const std::size_t total = buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer;
        const net::Outcome sent = net::SendAll(session->Socket, record, total, deadline);
        if (sent != net::Outcome::Ok) return sent;
        data += part;
        length -= part;
    }
    return net::Outcome::Ok;
}

net::Transfer TlsRecv(TlsSession* session, std::uint8_t* buffer, std::size_t capacity, net::Deadline deadline) {
    TlsSession* s = session;
    // Each round decrypts one record or reads more; the stream's bytes and
    // the deadline bound them.
    while (s->PlainLength == 0) {
        if (s->PeerClosed) return {net::Outcome::Ok, 0};
        SECURITY_STATUS status = SEC_E_INCOMPLETE_MESSAGE;
        SecBuffer buffers[4] = {};
        if (s->ReceivedLength > 0) {
            buffers[0] = {static_cast<ULONG>(s->ReceivedLength), SECBUFFER_DATA, s->Received};
            for (int i = 1; i < 4; ++i) buffers[i] = {0, SECBUFFER_EMPTY, nullptr};
            SecBufferDesc desc = {SECBUFFER_VERSION, 4, buffers};
            status = DecryptMessage(&s->Context, &desc, 0, nullptr);
        }
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            if (s->ReceivedLength == sizeof s->Received) return {net::Outcome::Failed, 0};
            const net::Transfer got =
                net::Recv(s->Socket, s->Received + s->ReceivedLength, sizeof s->Received - s->ReceivedLength, deadline);
            if (got.Outcome != net::Outcome::Ok) return got;
            // A close without close_notify ends the stream as well; the DNS
            // framing above tells a cut message.
            if (got.Bytes == 0) return got;
            s->ReceivedLength += got.Bytes;
            continue;
        }
        if (status != SEC_E_OK && status != SEC_I_CONTEXT_EXPIRED && status != SEC_I_RENEGOTIATE) {
            return {net::Outcome::Failed, 0};
        }
        const SecBuffer* data = nullptr;
        const SecBuffer* extra = nullptr;
        for (const SecBuffer& b : buffers) {
            if (b.BufferType == SECBUFFER_DATA && data == nullptr) data = &b;
            if (b.BufferType == SECBUFFER_EXTRA && extra == nullptr) extra = &b;
        }
        if (data != nullptr && data->cbBuffer > 0 && data->cbBuffer <= sizeof s->Plain) {
            std::memcpy(s->Plain, data->pvBuffer, data->cbBuffer);
            s->PlainStart = 0;
            s->PlainLength = data->cbBuffer;
        }
        const SecBuffer none = {0, SECBUFFER_EMPTY, nullptr};
        KeepExtra(s, extra != nullptr ? *extra : none);
        if (status == SEC_I_CONTEXT_EXPIRED) s->PeerClosed = true;
        if (status == SEC_I_RENEGOTIATE) {
            // The server's messages after a TLS 1.3 handshake (session
            // tickets, a key update): SChannel takes them through the
            // handshake's call. A TLS 1.2 renegotiation could bring another
            // certificate, unchecked: the stream ends there.
            if (!s->Tls13) return {net::Outcome::Failed, 0};
            const TlsError again = Negotiate(s, nullptr, false, deadline);
            if (again == TlsError::TimedOut) return {net::Outcome::TimedOut, 0};
            if (again != TlsError::None) return {net::Outcome::Failed, 0};
        }
    }
    const std::size_t n = capacity < s->PlainLength ? capacity : s->PlainLength;
    std::memcpy(buffer, s->Plain + s->PlainStart, n);
    s->PlainStart += n;
    s->PlainLength -= n;
    return {net::Outcome::Ok, n};
}

void TlsEnd(TlsSession* session) {
    if (session == nullptr) return;
    // close_notify: SChannel makes it once told to shut down; it is sent if
    // the socket takes it at once.
    DWORD shutdown = SCHANNEL_SHUTDOWN;
    SecBuffer control = {sizeof shutdown, SECBUFFER_TOKEN, &shutdown};
    SecBufferDesc controlDesc = {SECBUFFER_VERSION, 1, &control};
    if (session->HasContext && ApplyControlToken(&session->Context, &controlDesc) == SEC_E_OK) {
        SecBuffer out[1] = {{0, SECBUFFER_TOKEN, nullptr}};
        SecBufferDesc outDesc = {SECBUFFER_VERSION, 1, out};
        ULONG granted = 0;
        const DWORD wanted = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                             ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;
        InitializeSecurityContextA(&session->Credentials, &session->Context, nullptr, wanted, 0, 0, nullptr, 0,
                                   &session->Context, &outDesc, &granted, nullptr);
        SendToken(session, out[0], net::Deadline::clock::now());
    }
    Free(session);
}

}  // namespace querka
