/*
 * Delivers sign-in mails in one of two ways: as a JSON line appended to a file, or as a message
 * sent over SMTP with libcurl. MailLog::send opens the file anew for each mail and writes under a
 * mutex. SmtpMailer::send builds the whole message in memory, and libcurl then pulls it piece by
 * piece through readPayload. Both report a failed delivery by throwing std::runtime_error.
 */
#include "mailer.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include <curl/curl.h>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace zuno::server {

namespace {

// The result must fit in 64 bytes with its final null; the longer of the two formats used here
// gives 31 characters.
std::string utcNow(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[64];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

// The part of an address between its angle brackets, or the whole text.
std::string bareAddress(const std::string& from) {
    // "ZUNO <no-reply@localhost>" gives "no-reply@localhost".
    auto open = from.find('<');
    auto close = from.rfind('>');
    if (open != std::string::npos && close != std::string::npos && close > open) {
        return from.substr(open + 1, close - open - 1);
    }
    return from;
}

bool isLocalHost(const std::string& url) {
    for (const char* host : {"://localhost", "://127.0.0.1", "://[::1]"}) {
        auto at = url.find(host);
        if (at != std::string::npos) {
            auto after = url.substr(at + std::strlen(host));
            if (after.empty() || after[0] == ':' || after[0] == '/') return true;
        }
    }
    return false;
}

struct Payload {
    std::string text;
    std::size_t sent = 0;
};

// C callback: never lets an exception out.
extern "C" size_t readPayload(char* buffer, size_t size, size_t count, void* user) noexcept {
    auto* payload = static_cast<Payload*>(user);
    size_t room = size * count;
    // With 100 bytes of text and room for 64, the calls return 64, 36 and then 0, which tells
    // libcurl that the message is complete.
    size_t left = payload->text.size() - payload->sent;
    size_t n = left < room ? left : room;
    std::memcpy(buffer, payload->text.data() + payload->sent, n);
    payload->sent += n;
    return n;
}

}  // namespace

MailLog::MailLog(std::filesystem::path file) : file_(std::move(file)) {}

void MailLog::send(const Mail& mail) {
    nlohmann::json line{{"at", utcNow("%Y-%m-%dT%H:%M:%SZ")},
                        {"to", mail.to},
                        {"subject", mail.subject},
                        {"text", mail.text},
                        {"code", mail.code}};
    // dump() escapes line breaks inside the values, so each mail stays on one line.
    std::string text = line.dump() + "\n";
    std::lock_guard lock(mutex_);
    int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open the mail log");
    // One write per line: appends of several instances do not interleave.
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!written) throw std::runtime_error("cannot write the mail log");
}

SmtpMailer::SmtpMailer(std::string url, std::string from) : url_(std::move(url)), from_(std::move(from)) {}

void SmtpMailer::send(const Mail& mail) {
    Payload payload;
    // The empty line ends the headers. The address, sender and subject are inserted as they are,
    // so a line break in one of them would start a new header.
    payload.text = "Date: " + utcNow("%a, %d %b %Y %H:%M:%S +0000") + "\r\nTo: <" + mail.to + ">\r\nFrom: " + from_ +
                   "\r\nSubject: " + mail.subject +
                   "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + mail.text + "\r\n";
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) throw std::runtime_error("cannot start an SMTP transfer");
    std::string sender = "<" + bareAddress(from_) + ">";
    std::string recipient = "<" + mail.to + ">";
    curl_slist* recipients = curl_slist_append(nullptr, recipient.c_str());
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // CURLUSESSL_ALL makes the transfer fail when the server offers no TLS, rather than continue
    // in clear text.
    if (!isLocalHost(url_)) curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (const char* user = std::getenv("ZUNO_SMTP_USER")) curl_easy_setopt(handle, CURLOPT_USERNAME, user);
    if (const char* password = std::getenv("ZUNO_SMTP_PASSWORD")) curl_easy_setopt(handle, CURLOPT_PASSWORD, password);
    // The envelope takes the bare address, while the From header keeps the display name.
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, sender.c_str());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, readPayload);
    curl_easy_setopt(handle, CURLOPT_READDATA, &payload);
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 30L);
    // Keeps libcurl from using signals for timeouts, which would not work well with several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    CURLcode result = curl_easy_perform(handle);
    // libcurl does not copy the list, so it must last until the transfer ends; freeing it before
    // the check also covers the failure path.
    curl_slist_free_all(recipients);
    if (result != CURLE_OK) throw std::runtime_error(std::string("SMTP delivery failed: ") + curl_easy_strerror(result));
}

}  // namespace zuno::server
