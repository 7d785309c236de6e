#pragma once
// Dialogs described as tables of controls, with positions and sizes in dialog units: a
// quarter of the dialog font's average letter width across, an eighth of its height down.
// The same table thus gives the same look at any font size, and the control ids stay the
// numbers the settings store.

#include <QDialog>
#include <QFont>
#include <QRect>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QLineEdit;

namespace sorvane {

enum class ControlKind { CheckBox, RadioButton, StaticText, PushButton, DefaultPushButton, EditField };

// Marks of a control: kGroup starts a new group (radio buttons of one group exclude each
// other), kTab makes it a tab stop.
inline constexpr unsigned kGroup = 1u << 0;
inline constexpr unsigned kTab = 1u << 1;

// Static texts carry no id.
inline constexpr int kNoId = -1;

// The buttons that end or reload an options dialog.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdReset = 350;
inline constexpr int kIdDefaults = 351;

struct ControlTemplate {
  int id;
  ControlKind kind;
  const char* text;
  int x;
  int y;
  int width;
  int height;
  unsigned marks;
};

struct DialogTemplate {
  const char* caption;
  int x;  // from the owner's top left corner
  int y;
  int width;  // the client area
  int height;
  std::span<const ControlTemplate> controls;
};

// A check box that stands for one bit of a settings record's flags.
struct FlagBox {
  int id;
  std::uint16_t bit;
};

// Pixels per four horizontal and per eight vertical dialog units.
struct DialogBaseUnits {
  int x;
  int y;
};

DialogBaseUnits BaseUnitsOf(const QFont& font);
QRect DialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int width, int height);

// The ids of each set of radio buttons that exclude each other: the radio buttons between
// one group mark and the next, in template order.
std::vector<std::vector<int>> RadioGroupsOf(std::span<const ControlTemplate> controls);

// A dialog made from a template at its own font. Push buttons press on Enter only when
// the template makes them the default.
class TemplateDialog : public QDialog {
 public:
  // Replaces the control the template would make for one entry; returns null to keep it.
  using ControlMaker = std::function<QWidget*(const ControlTemplate&, QWidget* parent)>;

  TemplateDialog(const DialogTemplate& layout, QWidget* owner, Qt::WindowFlags flags,
                 const ControlMaker& maker = {});

  QWidget* Control(int id) const;
  QAbstractButton* Button(int id) const;
  QLineEdit* Field(int id) const;
  // The exclusive group that holds radio button id, whose ids are the controls' ids.
  QButtonGroup* GroupOf(int id) const;
  const DialogBaseUnits& BaseUnits() const { return units_; }

  // Checks each box whose bit is set in flags and clears the others.
  void ShowFlagBoxes(std::span<const FlagBox> boxes, std::uint16_t flags) const;
  // From now on a click on a box sets or clears its bit in flags, which must outlive the dialog.
  void TrackFlagBoxes(std::span<const FlagBox> boxes, std::uint16_t& flags);

 protected:
  // The template's position, taken from the owner once the window is about to show.
  void showEvent(QShowEvent* event) override;

 private:
  DialogTemplate layout_;
  DialogBaseUnits units_{};
  std::map<int, QWidget*> controls_;
  std::map<int, QButtonGroup*> groups_;
  bool placed_ = false;
};

}  // namespace sorvane
