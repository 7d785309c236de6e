#include "shell/about_box.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "shell/crisp_picture.h"

namespace sorvane {
namespace {

constexpr ControlTemplate kControls[] = {
    {kIdOk, ControlKind::DefaultPushButton, "OK", 105, 100, 50, 14, kTab},
    {kIdAboutPanel, ControlKind::StaticText, "", 0, 0, 258, 95, kGroup},
};

// Room left of, between and right of the picture and the text.
constexpr int kTextGap = 10;
constexpr int kWidthMargin = 30;

// The picture and the three lines, drawn over the whole panel on every paint.
class AboutPanel : public QWidget {
 public:
  using QWidget::QWidget;
  void SetContent(const QPixmap& picture, const AboutLines& lines) {
    picture_ = picture;
    lines_ = lines;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
    const int step = fontMetrics().height() + 3;
    const int x = LogicalSize(picture_).width() + kTextGap;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const int top = static_cast<int>(i + 1) * step;
      painter.drawText(x, top + fontMetrics().ascent(), lines_[i]);
    }
  }

 private:
  QPixmap picture_;
  AboutLines lines_;
};

}  // namespace

const DialogTemplate kAboutTemplate{"About", 20, 28, 260, 120, kControls};

AboutLines SorvaneAboutLines() {
  return {QStringLiteral("Sorvane V1.4"), QStringLiteral("Copyright (C) 2026 The Sorvane developers"),
          QStringLiteral("All rights reserved.")};
}

AboutBox::AboutBox(QWidget* owner, const AboutLines& lines)
    : TemplateDialog(kAboutTemplate, owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint,
                     [](const ControlTemplate& c, QWidget* parent) -> QWidget* {
                       return c.id == kIdAboutPanel ? new AboutPanel(parent) : nullptr;
                     }),
      lines_(lines),
      picture_(LoadCrispPicture(QStringLiteral(":/about"), devicePixelRatioF())) {
  setModal(true);
  panel_ = Control(kIdAboutPanel);
  static_cast<AboutPanel*>(panel_)->SetContent(picture_, lines_);
  connect(Button(kIdOk), &QAbstractButton::clicked, this, [this] { accept(); });
  MakeRoomForPicture();
  WidenForLines();
}

void AboutBox::MakeRoomForPicture() {
  // At a small font the panel is shorter than the picture: the picture keeps its size and
  // the button moves down below it.
  QWidget* ok = Button(kIdOk);
  const int pictureHeight = LogicalSize(picture_).height();
  const int lower = pictureHeight + BaseUnits().y / 4 - ok->y();
  if (panel_->height() < pictureHeight) panel_->resize(panel_->width(), pictureHeight);
  if (lower <= 0) return;
  ok->move(ok->x(), ok->y() + lower);
  setFixedHeight(height() + lower);
}

int AboutBox::LineStep() const { return fontMetrics().height() + 3; }

void AboutBox::WidenForLines() {
  // Every line counts, not only the first notice line: a wider second one would be cut.
  int widest = 0;
  for (const QString& line : lines_) widest = std::max(widest, fontMetrics().horizontalAdvance(line));
  const int needed = widest + LogicalSize(picture_).width() + kWidthMargin;
  if (needed <= width()) return;
  const int grow = needed - width();
  setFixedWidth(needed);
  panel_->resize(panel_->width() + grow, panel_->height());
}

void AboutBox::reject() { accept(); }

void AboutBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  TemplateDialog::keyPressEvent(event);
}

void ShowAboutBox(QWidget* owner) {
  AboutBox box(owner);
  box.exec();
}

}  // namespace sorvane
