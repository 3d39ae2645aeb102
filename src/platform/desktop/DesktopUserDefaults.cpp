#include "platform/desktop/DesktopUserDefaults.h"

#include "base/Files.h"
#include "platform/SystemLog.h"

#include <system_error>

namespace varnok::platform {

namespace fs = std::filesystem;

DesktopUserDefaults::DesktopUserDefaults(fs::path folder, std::string domain, std::string ownDomain, SystemLog& log)
    : folder_(std::move(folder)), ownDomain_(std::move(ownDomain)), log_(&log) {
    file_ = folder_ / (domain + ".json");
    open();
}

bool DesktopUserDefaults::isDomainName(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.size() > 200) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0' || c == '\n') return false;
    return true;
}

std::unique_ptr<UserDefaults> DesktopUserDefaults::suite(const std::string& name) const {
    if (name == ownDomain_ || !isDomainName(name)) return nullptr;
    return std::make_unique<DesktopUserDefaults>(folder_, name, ownDomain_, *log_);
}

void DesktopUserDefaults::open() {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file_, ec))) return;
    std::string text;
    try {
        if (!fs::is_regular_file(file_, ec)) throw FileError(file_.string() + ": not a file");
        text = readFile(file_);
    } catch (const FileError& e) {
        writable_ = false;
        log_->write(std::string("Varnok: 設定ファイルを読めないため、変更は保存しません: ") + e.what());
        return;
    }
    try {
        Json doc = parseJson(text);
        if (!doc.is_object()) throw JsonError({}, "expected an object");
        for (auto& [key, value] : doc.items()) values_[key] = value;
        return;
    } catch (const JsonError& e) {
        // Keep the damaged file for the user; start afresh beside it.
        fs::path aside = file_;
        aside += ".damaged";
        for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n) {
            aside = file_;
            aside += ".damaged-" + std::to_string(n);
        }
        fs::rename(file_, aside, ec);
        if (ec) {
            writable_ = false;
            log_->write("Varnok: 壊れた設定ファイルを退避できませんでした: " + file_.string() + ": " + ec.message());
        } else {
            damagedCopy_ = aside;
            log_->write("Varnok: 壊れた設定ファイルを " + aside.string() + " に退避しました (" + e.what() + ")");
        }
    }
}

void DesktopUserDefaults::persist() {
    if (!writable_) {
        if (!warnedReadOnly_) log_->write("Varnok: 設定ファイルを読めなかったため、変更を保存しません: " + file_.string());
        warnedReadOnly_ = true;
        return;
    }
    Json doc = Json::object();
    for (const auto& [k, v] : values_) doc[k] = v;
    try {
        std::error_code ec;
        if (!fs::exists(folder_, ec)) {
            fs::create_directories(folder_, ec);
            fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace, ec);
        }
        writeFileAtomically(file_, prettyJson(doc));
    } catch (const std::exception& e) {
        log_->write(std::string("Varnok: 設定を保存できませんでした: ") + e.what());
    }
}

const Json* DesktopUserDefaults::find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

void DesktopUserDefaults::store(const std::string& key, Json value) {
    values_[key] = std::move(value);
    persist();
}

void DesktopUserDefaults::erase(const std::string& key) {
    if (values_.erase(key) == 0) return;
    persist();
}

std::vector<std::string> DesktopUserDefaults::storedKeys() const {
    std::vector<std::string> out;
    for (const auto& [k, _] : values_) out.push_back(k);
    return out;
}

} // namespace varnok::platform
