#pragma once
// The bug report's text, with a place for what happened and the user's environment, and the
// addresses that carry it to a web form or a new mail.

#include <optional>
#include <string>

namespace varnok::StandardMenus {

// The running system and machine, as the host describes them.
struct HostDescription {
    std::string systemName;          // "Linux", "macOS"
    int major = 0, minor = 0, patch = 0;
    std::string modelLabel;          // "PC", "Mac"
    std::optional<std::string> model;
};

// "アプリ: <name> <version>", "<system>: X.Y.Z", "<model label>: <model or ?>", without a final
// line feed. The labels are not localised.
std::string environmentText(const std::string& appName, const std::string& version, const HostDescription& host);

struct ReportTexts {
    std::string happened = "起きたこと・手順:";
    std::string environment = "お使いの環境:";
};

// The heading for the user's words, two empty lines, the environment's heading and the environment.
std::string reportText(const std::string& environment, const ReportTexts& texts = {});

// The form's address with "body" appended after its own items; unchanged when it does not parse.
std::string webReportURL(const std::string& form, const std::string& report);
// A new mail to the address with "subject" and "body"; none when the address is no mail address
// (empty, without "@", or holding spaces or control characters).
std::optional<std::string> mailReportURL(const std::string& address, const std::string& subject,
                                         const std::string& report);

} // namespace varnok::StandardMenus
