/*
 * Loads extra trusted certificates in two independent steps: one reads a file into memory under
 * type and size limits, the other parses PEM text and adds what it finds to an OpenSSL store. Both
 * report failure as a short reason for the caller to put into its own message.
 */
#include "networkconfig/ca_bundle.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace common_drave {

Result<std::string> ReadCaBundleFile(const std::string& path) {
  const auto fail = [](std::string why) { return Status::Error(std::move(why)); };
  // Non-blocking, so that a named pipe is refused instead of waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(std::strerror(errno));
  struct Closer {
    int fd;
    // Closes the descriptor on each return below, including the early refusals.
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return fail("it is a folder");
  if (!S_ISREG(st.st_mode)) return fail("it is not a regular file");
  if (std::uint64_t(st.st_size) > kMaxCaBundleBytes)
    return fail("it holds " + std::to_string(st.st_size) + " bytes, more than the " +
                std::to_string(kMaxCaBundleBytes) + " allowed");
  std::string text;
  try {
    text.resize(std::size_t(st.st_size));
  } catch (const std::bad_alloc&) {
    return fail("not enough memory");
  }
  // A file that grew since fstat is read no further than its size then.
  std::size_t got = 0;
  // A single read may return fewer bytes than asked for, so reading goes on until the buffer is
  // full or the file ends.
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) break;
    got += std::size_t(n);
  }
  // Drops the zero-filled tail when the file shrank after fstat.
  text.resize(got);
  return text;
}

// Entries added before a failing one stay in the store; nothing is rolled back.
Status AddCaBundleToStore(X509_STORE* store, std::string_view pem) {
  const auto fail = [](const char* why) {
    ERR_clear_error();  // nothing of it is left for the connection's own error reports
    return Status::Error(why);
  };
  if (!store) return fail("no certificate store");
  // BIO_new_mem_buf takes its length as an int.
  if (pem.size() > std::size_t(std::numeric_limits<int>::max())) return fail("too large");
  BIO* in = BIO_new_mem_buf(pem.data(), int(pem.size()));
  if (!in) return fail("not enough memory");
  // An encrypted key in the bundle is skipped: no pass phrase is ever asked for.
  pem_password_cb* no_pass_phrase = [](char*, int, int, void*) { return 0; };
  STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(in, nullptr, no_pass_phrase, nullptr);
  BIO_free(in);
  if (!infos) return fail("it is not a PEM file of certificates");
  int added = 0;
  bool ok = true;
  for (int i = 0; i < sk_X509_INFO_num(infos) && ok; ++i) {
    const X509_INFO* info = sk_X509_INFO_value(infos, i);
    if (info->x509) {
      // The store takes its own reference, so freeing infos afterwards leaves the added
      // certificates alive.
      ok = X509_STORE_add_cert(store, info->x509) == 1;
      ++added;
    }
    if (ok && info->crl) {
      ok = X509_STORE_add_crl(store, info->crl) == 1;
      ++added;
    }
  }
  sk_X509_INFO_pop_free(infos, X509_INFO_free);
  if (!ok) return fail("a certificate of it cannot be added");
  // PEM that holds just a private key parses but ends here, with nothing added.
  if (added == 0) return fail("it holds no certificate");
  ERR_clear_error();
  return {};
}

}  // namespace common_drave
