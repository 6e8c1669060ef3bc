#pragma once

#include <QColor>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <vector>

namespace trevalo {

// One contact or social tile: what it shows, where it leads and what it
// says when no program can open the link.
struct SocialLink {
    QColor accent;
    QString iconAsset;
    QString label;
    QUrl link;
    QString error;
};

// The support contacts (e-mail, WhatsApp, Telegram) and the social accounts,
// built from the settings in force.
std::vector<SocialLink> supportContactLinks();
std::vector<SocialLink> socialAccountLinks();

// The accent as a tile's label (text) or icon draws it: at the lightness that
// reads on the tile's tinted fill over the surface in force, at rest, hovered
// and pressed; the accent itself where it already does.
QColor socialTileInk(const QColor &accent, double ratio);

// Opens the tile's link when the platform can, else shows its error text.
void openSocialLink(const SocialLink &link);

// A column of the contact tiles; a column of the social tiles.
QWidget *widgetSocialNetworks(QWidget *parent = nullptr);
QWidget *rrssButtons(QWidget *parent = nullptr);

// A tapable tile in the accent colour.
class SocialTile : public QWidget {
    Q_OBJECT
public:
    explicit SocialTile(SocialLink link, QWidget *parent = nullptr);
    const SocialLink &link() const { return link_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    SocialLink link_;
    bool hovered_ = false;
    bool pressed_ = false;
};

} // namespace trevalo
