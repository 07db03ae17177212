// The page's symbols and time fields as the real window draws them on a plain Debian desktop
// (the test runs under with-desktop.sh, with only the set-up script's fonts): every symbol of
// the interface is a glyph of some font, never the missing-glyph box nor nothing, in every
// theme; a time of day reads as a 24-hour clock and a date as DD.MM.YYYY under an English
// locale.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/host/desktop/webdriver.h"
#include "tests/host/desktop/x11_windows.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {
namespace {

// Every symbol the interface shows on its buttons, cards and marks.
const char* const kSymbols[] = {"→", "−", "✎", "🗑", "↑", "＋", "↓", "✕", "←", "≤", "🔑", "▾",
                                "▸", "🔔", "📁", "⧉", "⚙", "📎", "📄", "👁", "🌐", "⚡", "🙈", "🗜️",
                                "🖼️", "🔍", "📙", "📕", "📌", "📊", "📃", "⟳", "✓", "⚠", "Scr"};

class SymbolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x11.ok()) << "no display (run under with-desktop.sh)";
    // An English system: what the engine would take its own locale from.
    setenv("LANG", "en_US.UTF-8", 1);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    driver = std::make_unique<WebDriver>(tmp.file("driver"));  // the driver passes its environment on
    ASSERT_TRUE(driver->NewSession(VELMORA_BINARY, {"--automation", "--data-dir", tmp.file("data")}));
  }

  TempDir tmp;
  X11Windows x11;
  std::unique_ptr<WebDriver> driver;
};

// Each symbol is drawn alone on a canvas in the font of the profile bar's buttons, in each
// theme, and compared with the drawing of an unassigned code point (the missing-glyph box of
// the fonts) and with an empty drawing.
TEST_F(SymbolsTest, EverySymbolIsDrawnWithAGlyphInEveryTheme) {
  Json symbols = Json::array();
  for (const char* s : kSymbols) symbols.push_back(s);
  const auto out = driver->ExecuteAsync(R"(
    var done = arguments[arguments.length - 1], symbols = arguments[0];
    var themes = ['dark', 'light', 'gold', 'emerald', 'sunset'];
    var canvas = document.createElement('canvas');
    canvas.width = 48; canvas.height = 48;
    var g = canvas.getContext('2d', { willReadFrequently: true });
    function draw(text, font) {
      g.clearRect(0, 0, 48, 48);
      g.font = font; g.fillStyle = '#000'; g.textBaseline = 'middle';
      g.fillText(text, 4, 24);
      return Array.prototype.join.call(g.getImageData(0, 0, 48, 48).data, ',');
    }
    Promise.all([document.fonts.load('28px "Velmora Symbols"', '\uFF0B\u29C9'), document.fonts.ready]).then(function () {
      var out = { themes: {} }, button = document.getElementById('btnProfDel');
      themes.forEach(function (theme) {
        document.body.setAttribute('data-theme', theme);
        var family = getComputedStyle(button).fontFamily, font = '28px ' + family;
        var empty = draw('', font), missing = draw('\u0378', font), bad = [];
        symbols.forEach(function (s) {
          var drawn = draw(s, font);
          if (drawn === empty) bad.push(s + ' (nothing)');
          else if (drawn === missing) bad.push(s + ' (missing-glyph box)');
        });
        out.themes[theme] = { family: family, bad: bad, missingIsEmpty: missing === empty };
      });
      done(out);
    }).catch(function (e) { done({ failure: String(e && e.stack || e) }); });
  )",
                                       Json::array({symbols}));
  ASSERT_TRUE(out) << out.error().message;
  ASSERT_FALSE(out->contains("failure")) << out->dump(2);
  ASSERT_EQ(out->at("themes").size(), 5u);
  for (const auto& [theme, result] : out->at("themes").items()) {
    SCOPED_TRACE(theme + ": " + result.at("family").get<std::string>());
    EXPECT_TRUE(result.at("bad").empty()) << result.at("bad").dump();
  }
}

// The reminder times and the notify time of a track show hours and minutes of a 24-hour
// clock as they are stored, and a typed time settles in that form.
TEST_F(SymbolsTest, TimeFieldsShowATwentyFourHourClockUnderAnEnglishLocale) {
  const auto out = driver->ExecuteAsync(R"(
    var done = arguments[arguments.length - 1];
    import(new URL('js/common.js', location.href).href).then(function (c) {
      var box = document.createElement('div');
      box.innerHTML = c.timeFieldHtml('13:00');
      document.body.appendChild(box);
      var el = box.firstChild, out = { type: el.type, shown: el.value };
      var typed = {};
      ['7:05', '1930', '25:00', 'abc', ''].forEach(function (t) {
        el.value = t;
        typed[t] = c.settleTime(el, '13:00', '09:00') + '|' + el.value;
      });
      out.typed = typed;
      box.remove();
      done(out);
    }).catch(function (e) { done({ failure: String(e && e.stack || e) }); });
  )");
  ASSERT_TRUE(out) << out.error().message;
  ASSERT_FALSE(out->contains("failure")) << out->dump(2);
  // A text field shows its value as it is; a type="time" one follows the engine's locale.
  EXPECT_EQ(out->at("type"), "text");
  EXPECT_EQ(out->at("shown"), "13:00");
  const Json& typed = out->at("typed");
  EXPECT_EQ(typed.at("7:05"), "07:05|07:05");
  EXPECT_EQ(typed.at("1930"), "19:30|19:30");
  EXPECT_EQ(typed.at("25:00"), "13:00|13:00");
  EXPECT_EQ(typed.at("abc"), "13:00|13:00");
  EXPECT_EQ(typed.at(""), "09:00|09:00");
}

// The documents editor's request date and the date buttons with their picker read DD.MM.YYYY
// and Russian month and weekday names, whatever the locale the engine was started in.
TEST_F(SymbolsTest, DateFieldsShowDayMonthYearUnderAnEnglishLocale) {
  const auto out = driver->ExecuteAsync(R"(
    var done = arguments[arguments.length - 1];
    function pad(n) { return (n < 10 ? '0' : '') + n; }
    var now = new Date(), today = pad(now.getDate()) + '.' + pad(now.getMonth() + 1) + '.' + now.getFullYear();
    var out = { today: today, engineSays: now.toLocaleDateString() };
    // The documents tab loads its module when first shown.
    document.querySelector('.tab[data-tab="docs"]').click();
    var waits = 0;
    (function whenDocsReady() {
      if (document.getElementById('tab-docs').hasAttribute('aria-busy') && ++waits < 100)
        return setTimeout(whenDocsReady, 50);
      document.getElementById('btnNewDoc').click();
      setTimeout(afterOpening, 300);
    })();
    function afterOpening() {
      var field = document.querySelector('#overlay .modal [data-f="date"]');
      out.docType = field ? field.type : null;
      out.docShown = field ? field.value : null;
      document.querySelector('#overlay [data-act="cancel"]').click();
      import(new URL('js/datepicker.js', location.href).href).then(function (d) {
        var button = d.dateField('2026-03-09');
        document.body.appendChild(button);
        out.button = button.textContent;
        button.click();
        var picker = document.querySelector('#overlay .picker'), tries = 0;
        (function whenDrawn() {
          // The month is drawn once the core has told its working days.
          var day = picker && picker.querySelector('.cal-day[data-date="2026-03-20"]');
          if (!day && ++tries < 60) return setTimeout(whenDrawn, 50);
          out.title = picker ? picker.querySelector('.cal-title').textContent : null;
          out.weekdays = picker ? Array.prototype.map.call(picker.querySelectorAll('.cal-wd'), function (w) {
            return w.textContent; }).join(' ') : null;
          if (day) day.click();
          setTimeout(function () {
            out.picked = button.textContent;
            button.remove();
            done(out);
          }, 50);
        })();
      }).catch(function (e) { done({ failure: String(e && e.stack || e) }); });
    }
  )");
  ASSERT_TRUE(out) << out.error().message;
  ASSERT_FALSE(out->contains("failure")) << out->dump(2);
  SCOPED_TRACE("the engine's own date: " + out->at("engineSays").get<std::string>());
  EXPECT_EQ(out->at("docType"), "text");
  EXPECT_EQ(out->at("docShown"), out->at("today"));
  EXPECT_EQ(out->at("button"), "09.03.2026");
  EXPECT_EQ(out->at("title"), "Март 2026");
  EXPECT_EQ(out->at("weekdays"), "Пн Вт Ср Чт Пт Сб Вс");
  EXPECT_EQ(out->at("picked"), "20.03.2026");
}

}  // namespace
}  // namespace velmora::testing
