// History reports as people see them, in headless Chromium: in the light and the dark theme, at
// a desktop's 1280 px and a phone's 390 px. For each it checks that axe finds no serious or
// critical accessibility violation, that the page does not scroll sideways, that the chart's text
// is at least 9 px high, that every mode's line has at least 3:1 contrast with the page, that
// every note of the summary is on the screen (not off to the side of its table), that at least
// three dates stand under the chart, none over another, and that no date of the summary or of the
// rows' tables breaks over two lines.
// Prints one line per report and view; exits 1 when any check fails.
// Usage: node check-report.mjs REPORT.html...
import { createRequire } from "node:module";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join, resolve } from "node:path";
import puppeteer from "puppeteer-core";

const require = createRequire(import.meta.url);
const reports = process.argv.slice(2).map((report) => resolve(report));
const profile = mkdtempSync(join(tmpdir(), "highwater-chromium-"));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  userDataDir: profile,
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});

// What the page itself says about its chart, measured in the browser.
function measure() {
  const luminance = (colour) => {
    const [r, g, b] = colour.match(/[\d.]+/g).slice(0, 3).map((c) => {
      const v = Number(c) / 255;
      return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const contrast = (a, b) => {
    const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (high + 0.05) / (low + 0.05);
  };
  const background = getComputedStyle(document.body).backgroundColor;
  const lines = [...document.querySelectorAll(".chart .step")].map((line) => ({
    mode: line.parentElement.getAttribute("class"),
    contrast: contrast(getComputedStyle(line).stroke, background),
  }));
  const texts = [...document.querySelectorAll(".chart text")].map(
    (text) => parseFloat(getComputedStyle(text).fontSize) * text.getScreenCTM().a);
  // A note is on the screen when it lies inside the page's width and inside the part of its
  // table's region that shows.
  const notes = [...document.querySelectorAll(".summary td.note")].filter((note) => note.textContent !== "");
  const onScreen = notes.filter((note) => {
    const box = note.getBoundingClientRect();
    const region = note.closest(".scroll").getBoundingClientRect();
    return box.width > 0 && box.left >= Math.max(0, region.left) - 0.5 &&
        box.right <= Math.min(window.innerWidth, region.right) + 0.5;
  });
  const dates = [...document.querySelectorAll(".chart text.date")].map((date) => date.getBoundingClientRect())
      .sort((a, b) => a.left - b.left);
  const overlapping = dates.filter((date, i) => i > 0 && date.left < dates[i - 1].right).length;
  // A date on one line is one box of text; a date broken over two is two. The rows' tables are
  // opened for it, as a person opens them.
  const sideways = document.documentElement.scrollWidth - window.innerWidth;
  for (const rows of document.querySelectorAll("details")) rows.open = true;
  const broken = [...document.querySelectorAll(".summary td.date, .rows td:first-child")].filter((date) => {
    const text = document.createRange();
    text.selectNodeContents(date);
    return date.textContent !== "" && text.getClientRects().length > 1;
  }).map((date) => date.textContent);
  return {
    sideways,
    notes: notes.length,
    notesOnScreen: onScreen.length,
    dates: dates.length,
    overlapping,
    broken,
    smallestText: Math.min(...texts),
    lines,
    elements: document.querySelectorAll(".chart *").length,
  };
}

let failed = false;
try {
  for (const report of reports) {
    for (const scheme of ["light", "dark"]) {
      for (const width of [1280, 390]) {
        const page = await browser.newPage();
        await page.setViewport({ width, height: 900 });
        await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
        await page.goto(`file://${report}`, { waitUntil: "load" });
        await page.addScriptTag({ path: require.resolve("axe-core") });
        const axe = await page.evaluate(async () => {
          const result = await window.axe.run(document);
          return result.violations.filter((v) => v.impact === "serious" || v.impact === "critical")
              .map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(" ")).join(", ")})`);
        });
        const seen = await page.evaluate(measure);
        const problems = [...axe];
        if (seen.sideways > 0) problems.push(`scrolls ${seen.sideways} px sideways`);
        if (seen.lines.length > 0 && seen.smallestText < 9) problems.push(`chart text ${seen.smallestText.toFixed(1)} px`);
        for (const line of seen.lines) {
          if (line.contrast < 3) problems.push(`${line.mode} line contrast ${line.contrast.toFixed(2)}`);
        }
        if (seen.notesOnScreen < seen.notes) problems.push(`${seen.notes - seen.notesOnScreen} notes off the screen`);
        if (seen.lines.length > 0 && seen.dates < 3) problems.push(`${seen.dates} dates under the chart`);
        if (seen.overlapping > 0) problems.push(`${seen.overlapping} dates over another`);
        if (seen.broken.length > 0) {
          problems.push(`${seen.broken.length} dates broken over two lines, the first ${seen.broken[0]}`);
        }
        const contrasts = seen.lines.map((line) => line.contrast.toFixed(2)).join(" ");
        console.log(`${basename(report)} ${scheme} ${width}px: ${problems.length === 0 ? "ok" : problems.join("; ")}` +
                    ` (lines ${contrasts || "none"}; chart text ${seen.lines.length ? seen.smallestText.toFixed(1) : "-"} px;` +
                    ` ${seen.elements} chart elements; ${seen.notesOnScreen} of ${seen.notes} notes on the screen;` +
                    ` ${seen.dates} dates under the chart)`);
        failed ||= problems.length > 0;
        await page.close();
      }
    }
  }
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
