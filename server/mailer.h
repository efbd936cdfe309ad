#pragma once

// How sign-in codes reach people: by SMTP, or into a JSON-lines mail log that a person or a
// test reads. Called from the HTTP threads; both kinds are safe to share between them.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace zuno::server {

struct Mail {
    std::string to;  // a checked address: no white space or line breaks
    std::string subject;
    std::string text;
    std::string code;  // the one-time code the text carries
};

class Mailer {
public:
    virtual ~Mailer() = default;
    // Raises std::runtime_error when the mail could not be handed on.
    virtual void send(const Mail& mail) = 0;
};

// Appends one JSON object per mail ({"at", "to", "subject", "text", "code"}) to a file that
// only its owner may read. Several instances may append to one file.
class MailLog : public Mailer {
public:
    explicit MailLog(std::filesystem::path file);
    void send(const Mail& mail) override;

private:
    std::filesystem::path file_;
    std::mutex mutex_;
};

// Sends through an SMTP server with libcurl. smtps:// URLs use TLS from the start; smtp:// ones
// must upgrade with STARTTLS unless the server is on this machine. The login, if any, comes
// from the environment (ZUNO_SMTP_USER, ZUNO_SMTP_PASSWORD), never from the command line.
class SmtpMailer : public Mailer {
public:
    SmtpMailer(std::string url, std::string from);
    void send(const Mail& mail) override;

private:
    std::string url_;
    std::string from_;
};

}  // namespace zuno::server
