#include "macro/views/MacroList.h"

#include "app/AppModel.h"
#include "base/L10n.h"
#include "look/FocusRing.h"
#include "look/MIcon.h"
#include "look/PlainScroll.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "macro/MacroLibrary.h"
#include "macro/MacroPaneRules.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <unordered_set>

namespace varnok {

class MacroList::GroupHeader : public QWidget {
public:
    GroupHeader(const std::string& group, MacroList& list) : QWidget(list.content_), group_(group) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 8, 0, 0);
        row->setSpacing(2);
        caption_ = plainLabel(group.empty() ? L("まとまりなし") : group, UIType::note(), Theme::sub, this);
        row->addWidget(caption_);
        row->addStretch(1);
        if (!group.empty()) {
            row->addWidget(new PaneIconButton("edit", 16, L("まとまりの名前を変更"), L("「%@」の名前を変更", group),
                                          [&list, group] { if (list.requests_.renameGroup) list.requests_.renameGroup(group); }, this));
            row->addWidget(new PaneIconButton("swap_vert", 16, L("まとまりを並べ替え"), L("まとまりを並べ替え"),
                                          [&list] { if (list.requests_.orderGroups) list.requests_.orderGroups(); }, this));
        }
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this, [this, &list](const QPoint& at) {
            if (auto menu = list.headerMenu(group_)) menu->exec(mapToGlobal(at));
        });
    }
    const std::string& group() const { return group_; }

private:
    std::string group_;
    ThemeLabel* caption_;
};

MacroList::MacroList(AppModel& model, const MacroPaneLinks& links, Requests requests, QWidget* parent)
    : QWidget(parent), model_(model), links_(links), requests_(std::move(requests)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The search row on its rounded ground.
    auto* searchBox = new QWidget(this);
    auto* searchOuter = new QHBoxLayout(searchBox);
    searchOuter->setContentsMargins(12, 12, 12, 4);
    auto* field = new QWidget(searchBox);
    field->setObjectName("macroSearch");
    field->setAttribute(Qt::WA_StyledBackground);
    auto* line = new QHBoxLayout(field);
    line->setContentsMargins(10, 7, 10, 7);
    line->setSpacing(6);
    auto* glass = new MIcon("search", 16, false, 400, field);
    glass->setColor(Theme::sub.now());
    line->addWidget(glass);
    search_ = new QLineEdit(field);
    search_->setFrame(false);
    search_->setFont(UIType::body());
    search_->setPlaceholderText(QString::fromStdString(L("マクロを探す")));
    search_->setAccessibleName(QString::fromStdString(L("マクロを探す")));
    search_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The row's rounded ground shows through the field.
    search_->setStyleSheet("QLineEdit { background: transparent; border: none; }");
    QPalette pal = search_->palette();
    QColor prompt = Theme::ink.now();
    prompt.setAlphaF(0.3);
    pal.setColor(QPalette::PlaceholderText, prompt);
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Theme::ink.now());
    search_->setPalette(pal);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        query_ = text.toStdString();
        refresh();
    });
    line->addWidget(search_, 1);
    clear_ = new PaneIconButton("close", 16, L("検索を消す"), L("検索を消す"), [this] { setQuery(""); }, field, {16, 16});
    line->addWidget(clear_);
    searchOuter->addWidget(field);
    outer->addWidget(searchBox);
    const auto paintSearch = [field] {
        field->setStyleSheet(QString("#macroSearch { background: %1; border-radius: %2px; }")
                                 .arg(Theme::surface.now().name(QColor::HexArgb))
                                 .arg(int(Theme::radius)));
    };
    paintSearch();
    watches_.push_back(Theme::onChange(paintSearch));

    scroll_ = plainScrollArea(this, Qt::ScrollBarAlwaysOn);
    content_ = new QWidget;
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(12, 12, 12, 12);
    column_->setSpacing(4);
    column_->setAlignment(Qt::AlignTop);

    drafts_ = new QWidget(content_);
    auto* draftColumn = new QVBoxLayout(drafts_);
    draftColumn->setContentsMargins(0, 0, 0, 0);
    draftColumn->setSpacing(4);
    auto* draftCaption = new ThemeLabel(L("Claude Code からの下書き"), UIType::note(), Theme::sub, drafts_);
    draftCaption->setContentsMargins(4, 0, 4, 0);
    draftColumn->addWidget(draftCaption);
    draftRows_ = new QVBoxLayout;
    draftRows_->setSpacing(4);
    draftColumn->addLayout(draftRows_);
    auto* macrosCaption = new ThemeLabel(L("マクロ"), UIType::note(), Theme::sub, drafts_);
    macrosCaption->setContentsMargins(4, 10, 4, 0);
    draftColumn->addWidget(macrosCaption);

    noHits_ = plainLabel("", UIType::note(), Theme::sub, content_, true);
    noHits_->setContentsMargins(4, 6, 4, 6);

    trash_ = new PaneRow(content_);
    trash_->onClick = [this] {
        model_.draftSelection.set(std::nullopt);
        if (links_.showTrash) links_.showTrash->set(true);
    };
    scroll_->setWidget(content_);
    outer->addWidget(scroll_, 1);

    watches_.push_back(model_.macros.observe([this] { refresh(); }));
    watches_.push_back(model_.macroDrafts.observe([this] { refresh(); }));
    watches_.push_back(model_.macroSelection.observe([this] { refresh(); }));
    watches_.push_back(model_.draftSelection.observe([this] { refresh(); }));
    watches_.push_back(model_.rules.observe([this] { refresh(); }));
    if (links_.showTrash) watches_.push_back(links_.showTrash->observe([this] { refresh(); }));
    refresh();
}

MacroList::~MacroList() { watches_.clear(); }

void MacroList::setQuery(const std::string& query) {
    if (search_->text().toStdString() != query) search_->setText(QString::fromStdString(query));
    query_ = query;
    refresh();
}

PaneRow* MacroList::row(const Uuid& macro) const {
    auto it = rows_.find(macro);
    return it == rows_.end() ? nullptr : it->second;
}

PaneRow* MacroList::draftRow(const std::filesystem::path& file) const {
    auto it = draftRowsByFile_.find(file);
    return it == draftRowsByFile_.end() ? nullptr : it->second;
}

QWidget* MacroList::header(const std::string& group) const {
    auto it = headers_.find(group);
    return it == headers_.end() ? nullptr : it->second;
}

std::vector<QWidget*> MacroList::shownOrder() const {
    std::vector<QWidget*> out;
    for (QWidget* w : order_)
        if (!w->isHidden()) out.push_back(w);
    return out;
}

MacroList::GroupHeader* MacroList::headerFor(const std::string& group) {
    auto& h = headers_[group];
    if (!h) h = new GroupHeader(group, *this);
    return h;
}

PaneRow* MacroList::rowFor(const Uuid& id) {
    auto& r = rows_[id];
    if (!r) {
        r = new PaneRow(content_);
        r->onClick = [this, id] { selectMacro(id); };
        r->onMenu = [this, id](const QPoint& at) {
            if (auto menu = rowMenu(id)) menu->exec(at);
        };
    }
    return r;
}

void MacroList::selectMacro(const Uuid& id) {
    model_.draftSelection.set(std::nullopt);
    if (links_.showTrash) links_.showTrash->set(false);
    model_.macroSelection.set(id);
}

std::unique_ptr<QMenu> MacroList::rowMenu(const Uuid& id) {
    const Macro* macro = nullptr;
    for (const Macro& m : model_.macros.get())
        if (m.id == id) macro = &m;
    if (!macro) return nullptr;
    auto menu = std::make_unique<QMenu>();
    const std::string name = macro->name;
    menu->addAction(QString::fromStdString(L("名前を変更…")), [this, id, name] {
        if (requests_.rename) requests_.rename(id, name);
    });
    menu->addAction(QString::fromStdString(L("複製")), [this, id] { model_.duplicateMacro(id); });
    menu->addAction(QString::fromStdString(macro->offHere(links_.machine) ? L("この Mac でも動かす") : L("この Mac では動かさない")),
                    [this, id] { model_.toggleOffHere(id); });
    const Macro copy = *macro;
    menu->addAction(QString::fromStdString(L("ファイルに書き出す…")), [this, copy] {
        if (links_.exportMacro) links_.exportMacro(copy);
    });
    menu->addSeparator();
    QAction* trash = menu->addAction(QString::fromStdString(L("ゴミ箱に入れる")), [this, id] {
        if (links_.deleteMacro) links_.deleteMacro(id);
    });
    trash->setProperty("destructive", true);
    return menu;
}

std::unique_ptr<QMenu> MacroList::headerMenu(const std::string& group) {
    if (group.empty()) return nullptr;
    auto menu = std::make_unique<QMenu>();
    menu->addAction(QString::fromStdString(L("まとまりの名前を変更…")), [this, group] {
        if (requests_.renameGroup) requests_.renameGroup(group);
    });
    menu->addAction(QString::fromStdString(L("まとまりを並べ替え…")), [this] {
        if (requests_.orderGroups) requests_.orderGroups();
    });
    return menu;
}

void MacroList::refreshDrafts() {
    const auto& drafts = model_.macroDrafts.get();
    const bool trash = links_.showTrash && links_.showTrash->get();
    const auto& selection = model_.draftSelection.get();
    std::map<std::filesystem::path, PaneRow*> kept;
    int at = 0;
    for (const MacroDraft& d : drafts) {
        PaneRow*& r = draftRowsByFile_[d.url];
        if (!r) {
            r = new PaneRow(drafts_);
            const std::filesystem::path url = d.url;
            r->onClick = [this, url] {
                if (links_.showTrash) links_.showTrash->set(false);
                model_.draftSelection.set(url);
            };
        }
        const bool selected = !trash && selection && *selection == d.url;
        PaneRow::Face f;
        f.title = d.macro ? d.macro->name : d.url.stem().string();
        f.bold = selected;
        f.titleColor = selected ? Theme::accent : Theme::ink;
        f.ground = selected ? PaneRow::Ground::soft : PaneRow::Ground::surface;
        if (d.error || !d.problems.empty()) {
            f.icon = "warning";
            f.iconFill = true;
            f.iconColor = Theme::warn;
            f.iconLabel = L("直すところがあります");
        }
        r->setFace(f);
        if (draftRows_->indexOf(r) != at) {
            draftRows_->removeWidget(r);
            draftRows_->insertWidget(at, r);
        }
        ++at;
        kept[d.url] = r;
    }
    for (auto& [file, r] : draftRowsByFile_)
        if (!kept.count(file)) r->deleteLater();
    draftRowsByFile_ = std::move(kept);
}

void MacroList::refresh() {
    const auto& macros = model_.macros.get();
    const bool trash = links_.showTrash && links_.showTrash->get();
    const bool draftShown = model_.draftSelection.get().has_value();
    const Macro* selected = MacroPaneRules::selected(macros, model_.macroSelection.get());

    clear_->setVisible(!query_.empty());
    refreshDrafts();
    drafts_->setVisible(!model_.macroDrafts.get().empty() && query_.empty());

    // Every macro keeps its place in the whole list; the query only hides.
    const auto all = MacroLibrary::sections(macros, "");
    const auto shown = query_.empty() ? all : MacroLibrary::sections(macros, query_);
    std::unordered_set<const Macro*> hits;
    std::unordered_set<std::string> shownGroups;
    for (const auto& s : shown) {
        shownGroups.insert(s.group);
        for (const Macro* m : s.macros) hits.insert(m);
    }
    noHits_->setVisible(shown.empty() && !query_.empty());
    if (!noHits_->isHidden()) noHits_->setText(L("「%@」に当たるマクロはありません", query_));

    // The first rule of each macro, read once.
    std::unordered_map<Uuid, std::string> keys;
    for (const RemapRule& r : model_.rules.get())
        if (r.target.kind == RemapTargetKind::macro && r.target.macro && !keys.count(*r.target.macro))
            keys.emplace(*r.target.macro, r.fromText());

    std::vector<QWidget*> order{drafts_, noHits_};
    order.reserve(macros.size() + all.size() + 3);
    std::unordered_map<Uuid, PaneRow*> kept;
    std::map<std::string, GroupHeader*> keptHeaders;
    for (const auto& section : all) {
        GroupHeader* h = headerFor(section.group);
        keptHeaders[section.group] = h;
        order.push_back(h);
        const bool headerShown = shownGroups.count(section.group) && (!section.group.empty() || shown.size() >= 2);
        if (h->isHidden() == headerShown) h->setVisible(headerShown);
        for (const Macro* m : section.macros) {
            PaneRow* r = rowFor(m->id);
            kept[m->id] = r;
            order.push_back(r);
            const bool lit = selected && selected->id == m->id && !draftShown && !trash;
            const bool off = m->offHere(links_.machine);
            PaneRow::Face f;
            f.title = MacroLibrary::listName(m->name);
            f.bold = lit;
            f.titleColor = lit ? Theme::accent : off ? Theme::sub : Theme::ink;
            f.ground = lit ? PaneRow::Ground::soft : PaneRow::Ground::none;
            if (off) {
                f.icon = "block";
                f.iconLabel = L("この Mac では動かさない");
            }
            if (auto k = keys.find(m->id); k != keys.end()) f.key = k->second;
            f.count = std::to_string(m->count());
            r->setFace(f);
            const bool visible = hits.count(m) > 0;
            if (r->isHidden() == visible) r->setVisible(visible);
        }
    }
    order.push_back(trash_);

    PaneRow::Face t;
    t.title = L("ゴミ箱");
    t.leadIcon = "delete";
    t.leadColor = trash ? Theme::accent : Theme::sub;
    t.bold = trash;
    t.titleColor = trash ? Theme::accent : Theme::sub;
    t.ground = trash ? PaneRow::Ground::soft : PaneRow::Ground::none;
    if (const std::size_t n = links_.trashCount ? links_.trashCount() : 0; n > 0) t.count = std::to_string(n);
    trash_->setFace(t);

    for (auto& [id, r] : rows_)
        if (!kept.count(id)) {
            column_->removeWidget(r);
            r->deleteLater();
        }
    rows_ = std::move(kept);
    for (auto& [g, h] : headers_)
        if (!keptHeaders.count(g)) {
            column_->removeWidget(h);
            h->deleteLater();
        }
    headers_ = std::move(keptHeaders);

    if (order != order_) {
        // Widgets move, none is made again.
        while (column_->count() > 0) delete column_->takeAt(0);
        for (QWidget* w : order) {
            if (w == trash_) column_->addSpacing(6);   // 10 above the trash with the column's 4
            column_->addWidget(w);
        }
        order_ = std::move(order);
        ++reorders_;
    }
}

} // namespace varnok
