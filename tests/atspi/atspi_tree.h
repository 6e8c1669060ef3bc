#pragma once

#include <QDBusConnection>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace trevalo::testing {

// A few AT-SPI state bits (AtspiStateType).
enum class AtspiState : uint {
    Checked = 4,
    Editable = 7,
    Enabled = 8,
    Focusable = 11,
    Focused = 12,
    Modal = 16,
    Showing = 25,
    Visible = 30,
};

// A few AT-SPI roles (AtspiRole), as screen readers tell things apart; the
// role's name is the toolkit's own word ("graphic" for an image).
enum class AtspiRole : uint {
    Image = 27,
    Label = 29,
};

// Where places are counted from (AtspiCoordType).
enum class AtspiCoordinates : uint { Screen = 0, Window = 1 };

// One accessible object of another process, read over the accessibility
// bus as a screen reader reads it. Calls on an object that is gone give
// empty answers.
class AtspiNode {
public:
    AtspiNode() = default;
    AtspiNode(QDBusConnection bus, QString service, QString path)
        : bus_(std::move(bus)), service_(std::move(service)), path_(std::move(path))
    {
    }

    bool isNull() const { return service_.isEmpty(); }
    const QString &service() const { return service_; }
    const QString &path() const { return path_; }

    AtspiRole role() const;
    QString roleName() const;
    QString name() const;
    QString description() const;
    QList<AtspiNode> children() const;
    // Its place in device pixels, as a magnifier takes it: on the screen, or
    // within its top-level window.
    QRect extents(AtspiCoordinates from = AtspiCoordinates::Screen) const;
    // Its AT-SPI states as one set of bits, and one of them.
    quint64 states() const;
    bool has(AtspiState state) const { return states() & bit(state); }
    static quint64 bit(AtspiState state) { return quint64(1) << uint(state); }
    // The deepest object under a point, in device pixels on the screen.
    AtspiNode childAtPoint(const QPoint &point) const;
    // The names of its actions, and doing the first one of that name.
    QStringList actions() const;
    bool doAction(const QString &actionName);
    bool setText(const QString &text);
    // Where the character at offset is drawn, in device pixels on the screen.
    QRect characterExtents(int offset) const;
    QString text() const;
    bool grabFocus();

    bool operator==(const AtspiNode &other) const
    {
        return service_ == other.service_ && path_ == other.path_;
    }

private:
    QDBusConnection bus_{QString()};
    QString service_;
    QString path_;
};

// A node met on a walk, with where it sits: "frame 'Trevalo' > filler > text".
struct AtspiVisit {
    AtspiNode node;
    QString role;
    QString name;
    QString where;
};

// The visible tree read once: roles, names and states of every node.
struct AtspiItem {
    AtspiNode node;
    AtspiRole roleId = AtspiRole(0);
    QString role;
    QString name;
    QString where;
    bool focusable = false;
    bool editable = false;
    const AtspiItem *parent = nullptr;
    std::vector<std::unique_ptr<AtspiItem>> children;

    // This one and every visible one below it, depth first.
    void forEach(const std::function<void(const AtspiItem &)> &visit) const;
    bool contains(const std::function<bool(const AtspiItem &)> &accept) const;
    const AtspiItem *find(const std::function<bool(const AtspiItem &)> &accept) const;
    // The lines of describe() for this part of the tree.
    QString lines(int depth = 0) const;
};
std::unique_ptr<AtspiItem> readTree(const AtspiNode &root);

// Walks the tree below root depth first, into visible objects only (pages
// stacked below the shown one and closed views are skipped). The visitor
// returns false to stop the walk.
void walkVisible(const AtspiNode &root, const std::function<bool(const AtspiVisit &)> &visitor);
// Every visible node the predicate accepts.
QList<AtspiVisit> findVisible(const AtspiNode &root, const std::function<bool(const AtspiVisit &)> &accept);
// The first visible node of this role and name; null when there is none.
AtspiNode findVisible(const AtspiNode &root, const QString &role, const QString &name);
// The visible tree as indented lines of role, name and place, for messages.
QString describe(const AtspiNode &root, int maxLines = 400);

} // namespace trevalo::testing
