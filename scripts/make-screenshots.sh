#!/usr/bin/env bash
# Remakes the pictures under docs/screenshots from the current code. Most are drawn by the
# screenshot tests (headless, on the fixed clock, so the same code draws the same picture), which
# write into the folder named by VLX_SCREENSHOT_DIR and, run without it, compare what they draw
# with the kept pictures and fail when one differs. The rest come from runs of the launcher
# against the development content server: the command post and master command pictures
# (docs/scripts/command-post-screenshots.txt, master-command-screenshot.txt, through
# scripts/run.sh), the update popup and the download (scripts/update-run.sh) and the demo's
# contact sheet (scripts/demo.sh); those run on real time and are not compared.
# Usage: scripts/make-screenshots.sh [--tests-only]
set -euo pipefail
cd "$(dirname "$0")/.."

tests_only=false
case "${1:-}" in
  "") ;;
  --tests-only) tests_only=true ;;
  *) echo "make-screenshots: unknown argument $1" >&2; exit 2 ;;
esac

source scripts/lib/dev-launcher.sh
dev_build debug
export VLX_SCREENSHOT_DIR=$(pwd)/docs/screenshots
export SDL_AUDIODRIVER=dummy
pages=(AccuracyCheckTest SettingsScreenshotTest VenueScreenshotTest BoardMarksTest StartUpScreenshotTest
       "*OfflineCommandPostTest" CommandPostScreenshotTest FactoryResetTest OperatorLockScreenshotTest
       PackageManagerScreenshotTest UsageScreenshotTest SensorHealthViewTest SensorHealthMarkTest)
filter=$(printf '%s.*:' "${pages[@]}")
build/debug/tests/vlx_pages_tests --gtest_brief=1 --gtest_filter="${filter%:}"
build/debug/tests/vlx_host_tests --gtest_brief=1 --gtest_filter='FleetPageBrowserTest.*'
echo "make-screenshots: the test pictures are remade"
$tests_only && exit 0

# The command post's NEW marks depend on what this desktop's stored list already holds
# (docs/command-post.md); its contents and storage under var/ are left as they are.
scripts/run.sh --seconds 37 --script docs/scripts/command-post-screenshots.txt >/dev/null
scripts/run.sh --seconds 31 --script docs/scripts/master-command-screenshot.txt >/dev/null
scripts/update-run.sh --preset release >/dev/null
scripts/demo.sh --sheet docs/screenshots/demo-contact-sheet.png >/dev/null
echo "make-screenshots: every picture is remade"
