/*
 * Reads and drives the accessible objects of another process through blocking D-Bus calls. A node
 * holds just a connection, a service name and an object path, so each question to it is a new
 * round trip and answers can change between two calls. On top of that sit two ways through the
 * tree: a live walk that hands visible nodes to a visitor, and a snapshot that is read once and
 * then searched without the bus. Both skip an invisible node with everything below it. A failed
 * call turns into an empty, zero, false or null answer.
 */
#include "atspi/atspi_tree.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace trevalo::testing {

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
// Far beyond what a busy program needs to answer one call.
constexpr int kCallTimeoutMs = 20000;

QList<QVariant> call(const QDBusConnection &bus, const QString &service, const QString &path,
                     const QString &interface, const QString &method, const QList<QVariant> &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, kCallTimeoutMs);
    // Errors and timeouts become an empty list, the same as a reply without arguments. Callers
    // must test for empty before they take the first value.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    return reply.arguments();
}

QVariant property(const QDBusConnection &bus, const QString &service, const QString &path, const QString &interface,
                  const QString &name)
{
    const QList<QVariant> reply = call(bus, service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("Get"), {interface, name});
    if (reply.isEmpty())
        return {};
    // Properties.Get wraps its answer in a D-Bus variant, which has to be opened to reach the
    // value itself.
    return reply.first().value<QDBusVariant>().variant();
}

} // namespace

AtspiRole AtspiNode::role() const
{
    const QList<QVariant> reply = call(bus_, service_, path_, kAccessible, QStringLiteral("GetRole"));
    // A failed call gives role 0, which matches none of the named roles.
    return AtspiRole(reply.isEmpty() ? 0 : reply.first().toUInt());
}

QString AtspiNode::roleName() const
{
    const QList<QVariant> reply = call(bus_, service_, path_, kAccessible, QStringLiteral("GetRoleName"));
    return reply.isEmpty() ? QString() : reply.first().toString();
}

QString AtspiNode::name() const
{
    return property(bus_, service_, path_, kAccessible, QStringLiteral("Name")).toString();
}

QString AtspiNode::description() const
{
    return property(bus_, service_, path_, kAccessible, QStringLiteral("Description")).toString();
}

QList<AtspiNode> AtspiNode::children() const
{
    const QList<QVariant> reply = call(bus_, service_, path_, kAccessible, QStringLiteral("GetChildren"));
    QList<AtspiNode> found;
    if (reply.isEmpty())
        return found;
    // The reply is an array of (service, path) pairs that Qt leaves undecoded. The argument must
    // be const: that picks the reading overloads of beginStructure(), where a non-const one would
    // pick those for writing.
    const QDBusArgument list = reply.first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath path;
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        // The service comes from the reply and not from this node, since a child may belong to
        // another connection on the bus.
        found.append(AtspiNode(bus_, service, path.path()));
    }
    list.endArray();
    return found;
}

QRect AtspiNode::extents(AtspiCoordinates from) const
{
    // The coordinate type is passed as uint because D-Bus matches argument types exactly and an
    // enum or int would not have the right signature.
    const QList<QVariant> reply = call(bus_, service_, path_, QStringLiteral("org.a11y.atspi.Component"),
                                       QStringLiteral("GetExtents"), {QVariant::fromValue(uint(from))});
    if (reply.isEmpty())
        return {};
    const QDBusArgument box = reply.first().value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    return QRect(x, y, width, height);
}

quint64 AtspiNode::states() const
{
    const QList<QVariant> reply = call(bus_, service_, path_, kAccessible, QStringLiteral("GetState"));
    if (reply.isEmpty())
        return 0;
    QList<uint> words;
    reply.first().value<QDBusArgument>() >> words;
    // The states arrive as two 32-bit words, low word first: bit 30 (Visible) lies in the first,
    // while a bit 33 would be bit 1 of the second. A missing word counts as 0.
    return quint64(words.value(0)) | (quint64(words.value(1)) << 32);
}

AtspiNode AtspiNode::childAtPoint(const QPoint &point) const
{
    const QList<QVariant> reply =
        call(bus_, service_, path_, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetAccessibleAtPoint"),
             {point.x(), point.y(), QVariant::fromValue(uint(AtspiCoordinates::Screen))});
    if (reply.isEmpty())
        return {};
    QString service;
    QDBusObjectPath path;
    const QDBusArgument reference = reply.first().value<QDBusArgument>();
    reference.beginStructure();
    reference >> service >> path;
    reference.endStructure();
    // A reply that names no service gives a null node, as isNull() looks at the service alone.
    return AtspiNode(bus_, service, path.path());
}

QStringList AtspiNode::actions() const
{
    const QString interface = QStringLiteral("org.a11y.atspi.Action");
    const int count = property(bus_, service_, path_, interface, QStringLiteral("NActions")).toInt();
    QStringList names;
    // One call per action. A name that can't be read still takes its place as an empty string,
    // because doAction() uses the position in this list as the action's index.
    for (int i = 0; i < count; ++i) {
        const QList<QVariant> reply = call(bus_, service_, path_, interface, QStringLiteral("GetName"), {i});
        names << (reply.isEmpty() ? QString() : reply.first().toString());
    }
    return names;
}

bool AtspiNode::doAction(const QString &actionName)
{
    // The names are read again on each call, so the index fits the object's present actions. An
    // object without actions, or one that is gone, gives an empty list and so false.
    const int index = int(actions().indexOf(actionName));
    if (index < 0)
        return false;
    const QList<QVariant> reply =
        call(bus_, service_, path_, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {index});
    return !reply.isEmpty() && reply.first().toBool();
}

bool AtspiNode::setText(const QString &text)
{
    const QList<QVariant> reply = call(bus_, service_, path_, QStringLiteral("org.a11y.atspi.EditableText"),
                                       QStringLiteral("SetTextContents"), {text});
    // False covers both a failed call and an object that refused the text.
    return !reply.isEmpty() && reply.first().toBool();
}

QRect AtspiNode::characterExtents(int offset) const
{
    const QList<QVariant> reply =
        call(bus_, service_, path_, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetCharacterExtents"),
             {offset, QVariant::fromValue(uint(AtspiCoordinates::Screen))});
    // Here the box comes as four separate reply values, not as one structure as in extents(), so
    // fewer than four means there is no usable answer.
    if (reply.size() < 4)
        return {};
    return QRect(reply.at(0).toInt(), reply.at(1).toInt(), reply.at(2).toInt(), reply.at(3).toInt());
}

QString AtspiNode::text() const
{
    // The range from 0 to -1 asks for the whole text, -1 standing for its end.
    const QList<QVariant> reply =
        call(bus_, service_, path_, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1});
    return reply.isEmpty() ? QString() : reply.first().toString();
}

bool AtspiNode::grabFocus()
{
    const QList<QVariant> reply =
        call(bus_, service_, path_, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GrabFocus"));
    return !reply.isEmpty() && reply.first().toBool();
}

namespace {

QString step(const QString &role, const QString &name)
{
    return name.isEmpty() ? role : QStringLiteral("%1 '%2'").arg(role, name);
}

bool walkFrom(const AtspiNode &node, const QString &where, int depth,
              const std::function<bool(const AtspiVisit &)> &visitor)
{
    // Deeper than any window of the program: a cycle in the tree.
    if (depth > 64)
        return true;
    // Nodes are visited before their children. Each visible one costs several calls: its state,
    // role name and name, then its children.
    for (const AtspiNode &child : node.children()) {
        if (!child.has(AtspiState::Visible))
            continue;
        AtspiVisit visit{child, child.roleName(), child.name(), QString()};
        visit.where = where.isEmpty() ? step(visit.role, visit.name)
                                      : where + QStringLiteral(" > ") + step(visit.role, visit.name);
        if (!visitor(visit))
            return false;
        // A false from deep down must be passed up through every level, or the walk would go on
        // with the siblings. The depth limit returns true instead, so it only cuts off that
        // branch.
        if (!walkFrom(child, visit.where, depth + 1, visitor))
            return false;
    }
    return true;
}

} // namespace

namespace {

void readBelow(AtspiItem &item, int depth)
{
    if (depth > 64)
        return;
    for (const AtspiNode &child : item.node.children()) {
        // The states are fetched once, so the visibility test and both flags come from the same
        // answer.
        const quint64 states = child.states();
        if (!(states & AtspiNode::bit(AtspiState::Visible)))
            continue;
        auto read = std::make_unique<AtspiItem>();
        read->node = child;
        read->roleId = child.role();
        read->role = child.roleName();
        read->name = child.name();
        read->focusable = states & AtspiNode::bit(AtspiState::Focusable);
        read->editable = states & AtspiNode::bit(AtspiState::Editable);
        // The plain parent pointer stays valid because each item has its own heap allocation:
        // growing the children vector moves the owning pointers, not the items. It must not be
        // used after the tree is destroyed.
        read->parent = &item;
        read->where = item.where.isEmpty() ? step(read->role, read->name)
                                           : item.where + QStringLiteral(" > ") + step(read->role, read->name);
        readBelow(*read, depth + 1);
        item.children.push_back(std::move(read));
    }
}

} // namespace

std::unique_ptr<AtspiItem> readTree(const AtspiNode &root)
{
    auto item = std::make_unique<AtspiItem>();
    item->node = root;
    item->role = root.roleName();
    item->name = root.name();
    // The root's own path stays empty, so the paths below it start with its children, just as in
    // walkVisible(). The root is included even if it is not visible.
    readBelow(*item, 0);
    return item;
}

void AtspiItem::forEach(const std::function<void(const AtspiItem &)> &visit) const
{
    visit(*this);
    for (const auto &child : children)
        child->forEach(visit);
}

bool AtspiItem::contains(const std::function<bool(const AtspiItem &)> &accept) const
{
    return find(accept) != nullptr;
}

// Searches depth first and tests this item before its children, so an outer match wins over one
// inside it. The pointer belongs to the tree and lasts as long as that does.
const AtspiItem *AtspiItem::find(const std::function<bool(const AtspiItem &)> &accept) const
{
    if (accept(*this))
        return this;
    for (const auto &child : children) {
        if (const AtspiItem *found = child->find(accept))
            return found;
    }
    return nullptr;
}

QString AtspiItem::lines(int depth) const
{
    // Two spaces per level: a focusable item at depth 2 gives "    button 'Save' [focusable]".
    QString text = QString(depth * 2, u' ') + step(role, name) +
                   (focusable ? QStringLiteral(" [focusable]\n") : QStringLiteral("\n"));
    for (const auto &child : children)
        text += child->lines(depth + 1);
    return text;
}

void walkVisible(const AtspiNode &root, const std::function<bool(const AtspiVisit &)> &visitor)
{
    // The root itself is never handed to the visitor, nor does its name appear in the paths.
    walkFrom(root, QString(), 0, visitor);
}

QList<AtspiVisit> findVisible(const AtspiNode &root, const std::function<bool(const AtspiVisit &)> &accept)
{
    QList<AtspiVisit> found;
    walkVisible(root, [&](const AtspiVisit &visit) {
        if (accept(visit))
            found.append(visit);
        // True keeps the walk going after a match, so all of them are collected in tree order.
        return true;
    });
    return found;
}

AtspiNode findVisible(const AtspiNode &root, const QString &role, const QString &name)
{
    AtspiNode found;
    walkVisible(root, [&](const AtspiVisit &visit) {
        if (visit.role == role && visit.name == name)
            found = visit.node;
        // The walk stops as soon as something is found, which saves the bus calls for the rest of
        // the tree. Role and name must match exactly, including case.
        return found.isNull();
    });
    return found;
}

QString describe(const AtspiNode &root, int maxLines)
{
    QString lines;
    int count = 0;
    walkVisible(root, [&](const AtspiVisit &visit) {
        // The depth is taken from the separators in the path: "frame 'A' > filler > text" has two,
        // so its line is indented by four spaces.
        const int depth = int(visit.where.count(QStringLiteral(" > ")));
        const QRect place = visit.node.extents();
        lines += QString(depth * 2, u' ') + step(visit.role, visit.name) +
                 QStringLiteral(" @%1,%2 %3x%4\n").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height());
        // The line is added before the count is checked: with a limit of 2 the walk stops after
        // the second line, and even a limit of 0 lets one through.
        return ++count < maxLines;
    });
    return lines;
}

} // namespace trevalo::testing
