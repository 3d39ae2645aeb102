/*
 * Builds the text of a bug report and puts it into a link for a web form or a new mail. The output
 * of environmentText goes into reportText, whose result is the report that both link functions
 * take.
 */
#include "standard-menus/BugReport.h"

#include "base/Url.h"

namespace varnok::StandardMenus {

std::string environmentText(const std::string& appName, const std::string& version, const HostDescription& host) {
    // A missing model and an empty one both show as "?", so the line never ends after its label.
    return "アプリ: " + appName + " " + version + "\n" + host.systemName + ": " + std::to_string(host.major) + "." +
           std::to_string(host.minor) + "." + std::to_string(host.patch) + "\n" + host.modelLabel + ": " +
           (host.model && !host.model->empty() ? *host.model : std::string("?"));
}

std::string reportText(const std::string& environment, const ReportTexts& texts) {
    return texts.happened + "\n\n\n" + texts.environment + "\n" + environment + "\n";
}

std::string webReportURL(const std::string& form, const std::string& report) {
    auto url = Url::parse(form);
    if (!url) return form;
    url->appendQueryItem("body", report);
    return url->text();
}

std::optional<std::string> mailReportURL(const std::string& address, const std::string& subject,
                                         const std::string& report) {
    // This also refuses an empty address.
    if (address.find('@') == std::string::npos) return std::nullopt;
    // The bytes are taken as unsigned, since as negative chars the bytes of non-ASCII letters
    // would fall below 0x20 and be refused.
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7F) return std::nullopt;
    Url url;
    url.scheme = "mailto";
    // "?", "#" and "&" in the address stay part of it and add no header of their own.
    url.path = percentEncoded(address, "@!$'()*+,;=:");
    url.appendQueryItem("subject", subject);
    url.appendQueryItem("body", report);
    return url.text();
}

} // namespace varnok::StandardMenus
