/*
 * Converts the places that assistive technology asks for over D-Bus from Qt's logical pixels to
 * device pixels. When accessibility becomes active, a PlaceLayer takes over the object path of
 * Qt's bridge and keeps the bridge behind it. A request goes through handleMessage to answerPlace,
 * which finds the object from the message path, scales its rectangle with deviceRect and shifts it
 * to the origin asked for. Points travel the opposite way, through askedPoint and logicalPoint.
 * Whatever answerPlace declines reaches the bridge unchanged.
 */
#include "widget/kit/accessible_places.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace trevalo {

namespace {

// Where Qt's bridge serves the accessible objects, on its connection to the
// accessibility bus.
const QString kObjectsPath = QStringLiteral("/org/a11y/atspi/accessible");
// Looks up a connection that already exists under this name, so it has to match the one the bridge
// opened.
const QString kBridgeConnection = QStringLiteral("a11y");
const QString kComponent = QStringLiteral("org.a11y.atspi.Component");
const QString kText = QStringLiteral("org.a11y.atspi.Text");

// AT-SPI coordinate types.
constexpr uint kScreenCoordinates = 0;
constexpr uint kWindowCoordinates = 1;
constexpr uint kParentCoordinates = 2;

// The last part of the path names the object: "root" is the application, a number such as 17 is
// the id Qt gave the interface. Anything else, or an unknown id, yields null and the request is
// left to the bridge.
QAccessibleInterface *interfaceAt(const QString &path)
{
    const QString leaf = path.mid(path.lastIndexOf(u'/') + 1);
    if (leaf == QStringLiteral("root"))
        return QAccessible::queryAccessibleInterface(qApp);
    bool isNumber = false;
    const uint id = leaf.toUInt(&isNumber);
    return isNumber ? QAccessible::accessibleInterface(QAccessible::Id(id)) : nullptr;
}

// The logical screen rectangle in device pixels, in the coordinates asked for.
QRect placeOf(QAccessibleInterface *iface, const QRect &logical, uint coordinates)
{
    QWindow *window = iface->window();
    const QRect device = deviceRect(logical, window);
    // Both rectangles are scaled before they are subtracted, so the offset is in device pixels
    // too: an object at (500, 300) in a window at (400, 200) is reported at (100, 100). Without a
    // window, or without a parent in the case below, the screen position is returned.
    if (coordinates == kWindowCoordinates && window)
        return device.translated(-deviceRect(window->geometry(), window).topLeft());
    if (coordinates == kParentCoordinates) {
        if (QAccessibleInterface *parent = iface->parent())
            return device.translated(-deviceRect(parent->rect(), parent->window()).topLeft());
    }
    return device;
}

// A point in device pixels, in the coordinates given, as a logical screen point.
QPoint askedPoint(QAccessibleInterface *iface, const QPoint &device, uint coordinates)
{
    // Undoes the shift of placeOf first and the scaling last, because the incoming offset is in
    // device pixels. At factor 2 on a screen at (0, 0), the point (40, 20) in a window at logical
    // (100, 50) becomes (240, 120) in device pixels, then (120, 60).
    QWindow *window = iface->window();
    QPoint onScreen = device;
    if (coordinates == kWindowCoordinates && window)
        onScreen += deviceRect(window->geometry(), window).topLeft();
    else if (coordinates == kParentCoordinates && iface->parent())
        onScreen += deviceRect(iface->parent()->rect(), iface->parent()->window()).topLeft();
    return logicalPoint(onScreen, window);
}

// The inverse of interfaceAt, with the path AT-SPI uses for "no object" when there is none.
QString pathOf(QAccessibleInterface *iface)
{
    if (!iface)
        return QStringLiteral("/org/a11y/atspi/null");
    if (iface->object() == qApp)
        return kObjectsPath + QStringLiteral("/root");
    return kObjectsPath + u'/' + QString::number(QAccessible::uniqueId(iface));
}

void replyWith(const QDBusConnection &connection, const QDBusMessage &message, const QList<QVariant> &values)
{
    connection.send(message.createReply(values));
}

// In front of Qt's bridge: answers the place questions itself and hands
// every other message to the bridge.
class PlaceLayer : public QDBusVirtualObject {
public:
    // The bridge is the layer's parent, so destroying the bridge destroys the layer as well.
    explicit PlaceLayer(QDBusVirtualObject *bridge) : QDBusVirtualObject(bridge), bridge_(bridge) {}

    QString introspect(const QString &path) const override
    {
        return bridge_ ? bridge_->introspect(path) : QString();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // True means that a reply has been sent. answerPlace must return false whenever it has not
        // replied, or the caller would be left waiting.
        if (answerPlace(message, connection))
            return true;
        return bridge_ && bridge_->handleMessage(message, connection);
    }

private:
    bool answerPlace(const QDBusMessage &message, const QDBusConnection &connection)
    {
        const QString &interface = message.interface();
        if (interface != kComponent && interface != kText)
            return false;
        const QList<QVariant> arguments = message.arguments();
        const QString member = message.member();
        QAccessibleInterface *iface = interfaceAt(message.path());
        // Stale or unknown objects are left to the bridge, which gives its own reply for them.
        if (!iface || !iface->isValid())
            return false;
        if (interface == kComponent) {
            // The argument count is checked along with the name, so the at() calls below stay in
            // bounds.
            if (member == QStringLiteral("GetExtents") && arguments.size() == 1) {
                const QRect place = placeOf(iface, iface->rect(), arguments.at(0).toUInt());
                // This reply is one structure of four integers, whereas GetPosition, GetSize and
                // the text extents send separate values. Clients depend on that difference in
                // signature.
                QDBusArgument box;
                box.beginStructure();
                box << place.x() << place.y() << place.width() << place.height();
                box.endStructure();
                replyWith(connection, message, {QVariant::fromValue(box)});
                return true;
            }
            if (member == QStringLiteral("GetPosition") && arguments.size() == 1) {
                const QRect place = placeOf(iface, iface->rect(), arguments.at(0).toUInt());
                replyWith(connection, message, {place.x(), place.y()});
                return true;
            }
            if (member == QStringLiteral("Contains") && arguments.size() == 3) {
                const QPoint point(arguments.at(0).toInt(), arguments.at(1).toInt());
                // The rectangle is brought into the caller's coordinates, so the point can be
                // compared as it came.
                const QRect place = placeOf(iface, iface->rect(), arguments.at(2).toUInt());
                replyWith(connection, message, {place.contains(point)});
                return true;
            }
            if (member == QStringLiteral("GetAccessibleAtPoint") && arguments.size() == 3) {
                const QPoint point = askedPoint(iface, {arguments.at(0).toInt(), arguments.at(1).toInt()},
                                                arguments.at(2).toUInt());
                // The deepest object there.
                QAccessibleInterface *found = nullptr;
                // childAt takes a logical screen point, so the same point serves at each level.
                // The walk stops at the last object that has no child there; if iface itself has
                // none, found stays null and the null path is sent.
                for (QAccessibleInterface *child = iface->childAt(point.x(), point.y()); child;
                     child = child->childAt(point.x(), point.y()))
                    found = child;
                QDBusArgument reference;
                reference.beginStructure();
                reference << connection.baseService() << QDBusObjectPath(pathOf(found));
                reference.endStructure();
                replyWith(connection, message, {QVariant::fromValue(reference)});
                return true;
            }
            if (member == QStringLiteral("GetSize") && arguments.isEmpty()) {
                // A size is the same in all three coordinate types, so the screen type is used and
                // no shift is worked out.
                const QRect place = placeOf(iface, iface->rect(), kScreenCoordinates);
                replyWith(connection, message, {place.width(), place.height()});
                return true;
            }
            return false;
        }
        QAccessibleTextInterface *text = iface->textInterface();
        if (!text)
            return false;
        QRect logical;
        uint coordinates = kScreenCoordinates;
        if (member == QStringLiteral("GetCharacterExtents") && arguments.size() == 2) {
            logical = text->characterRect(arguments.at(0).toInt());
            coordinates = arguments.at(1).toUInt();
        } else if (member == QStringLiteral("GetRangeExtents") && arguments.size() == 3) {
            const int start = arguments.at(0).toInt();
            const int end = arguments.at(1).toInt();
            logical = text->characterRect(start);
            // The end offset is exclusive: start 3 and end 6 join the rectangles of characters 3,
            // 4 and 5. With end at or below start, only the character at start is measured.
            for (int offset = start + 1; offset < end; ++offset)
                logical = logical.united(text->characterRect(offset));
            coordinates = arguments.at(2).toUInt();
        } else {
            return false;
        }
        const QRect place = placeOf(iface, logical, coordinates);
        replyWith(connection, message, {place.x(), place.y(), place.width(), place.height()});
        return true;
    }

    QPointer<QDBusVirtualObject> bridge_;
};

// Puts the layer in front of the bridge once the bridge serves its objects.
void layOverBridge()
{
    QDBusConnection bus(kBridgeConnection);
    // Without the connection there is nothing to cover; a later activation tries again.
    if (!bus.isConnected())
        return;
    auto *bridge = qobject_cast<QDBusVirtualObject *>(bus.objectRegisteredAt(kObjectsPath));
    // Accessibility can be switched on more than once, so a layer already in place is recognised
    // here and no second one is stacked on it.
    if (!bridge || dynamic_cast<PlaceLayer *>(bridge))
        return;
    auto *layer = new PlaceLayer(bridge);
    // The path has to be free before another object can be registered on it.
    bus.unregisterObject(kObjectsPath);
    if (!bus.registerVirtualObject(kObjectsPath, layer, QDBusConnection::SubPath)) {
        // Left as it was rather than without objects.
        delete layer;
        bus.registerVirtualObject(kObjectsPath, bridge, QDBusConnection::SubPath);
    }
}

class ActivationWatch : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        // The bridge registers its objects right after it reports itself active.
        if (active && qApp)
            QTimer::singleShot(0, qApp, &layOverBridge);
    }
};

} // namespace

QRect deviceRect(const QRect &logical, const QWindow *window)
{
    // The window decides the screen when there is one; otherwise it is the screen under the
    // rectangle's centre, then the primary screen. With no screen at all the rectangle is returned
    // unscaled.
    const QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::screenAt(logical.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return logical;
    const qreal factor = window ? window->devicePixelRatio() : screen->devicePixelRatio();
    // A screen's corner is the same in both; the rest scales from it.
    const QPointF origin = screen->geometry().topLeft();
    // Scales the distance from the screen's corner, not the coordinate itself: at factor 2 on a
    // screen starting at (1920, 0), the point (2020, 50) becomes (2120, 100).
    const auto scaled = [&](QPoint point) { return (QPointF(point) - origin) * factor + origin; };
    const QPointF topLeft = scaled(logical.topLeft());
    // The far corner is computed from width and height because QRect::bottomRight() lies one pixel
    // short of the real edge.
    const QPointF bottomRight = scaled(logical.topLeft() + QPoint(logical.width(), logical.height()));
    // Rounds outwards so that partly covered pixels count: at factor 1.5 on a screen at 0, a
    // rectangle from 1 to 2 scales to 1.5 to 3 and is reported as 1 to 3.
    return QRectF(topLeft, bottomRight).toAlignedRect();
}

QPoint logicalPoint(const QPoint &device, const QWindow *window)
{
    // Without a window the primary screen is assumed. QGuiApplication::screenAt is no help here,
    // as it expects a logical point.
    const QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return device;
    const qreal factor = window ? window->devicePixelRatio() : screen->devicePixelRatio();
    const QPointF origin = screen->geometry().topLeft();
    return ((QPointF(device) - origin) / factor + origin).toPoint();
}

void scaleAccessiblePlaces()
{
    static ActivationWatch watch;
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    QAccessible::installActivationObserver(&watch);
    // The observer is taken off with the application, and the flag is cleared so that a new
    // application object can install it again.
    QObject::connect(qApp, &QObject::destroyed, [] {
        QAccessible::removeActivationObserver(&watch);
        installed = false;
    });
    // If accessibility was on before the observer was installed, no change will be reported, so
    // the activation is handled here.
    if (QAccessible::isActive())
        watch.accessibilityActiveChanged(true);
}

} // namespace trevalo
