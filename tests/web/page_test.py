#!/usr/bin/env python3
"""The web page in headless Chromium, against the native programs of the same tree.

For every bundled example and a set of flawed lists, the page opens the list, and what it shows
is checked against the command line: the verdict against quillon-probe's, the messages and the
exit status against quillon's, the saved file byte for byte against quillon's output, and the
doubtful lines against the lines quillon-probe's report names.

    page_test.py PAGE QUILLON QUILLON_PROBE EXAMPLES [unittest arguments]

PAGE is the built page's folder. With QUILLON_MAKE_LIST set to quillon_make_list, a 50 MiB list
is converted in the page too, and the times are printed. tests/web/run.sh runs it.
"""

import functools
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

PAGE, QUILLON, PROBE, EXAMPLES = (os.path.abspath(a) for a in sys.argv[1:5])
MAKE_LIST = os.environ.get('QUILLON_MAKE_LIST')
BUSY = ('probing', 'converting')


def chromium():
    """Debian's chromium, or the one a setting or the PATH names."""
    return os.environ.get('CHROMIUM') or shutil.which('chromium') or '/usr/bin/chromium'


def start_browser(downloads, size='1280,1000'):
    options = webdriver.ChromeOptions()
    options.binary_location = chromium()
    for flag in ('--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update',
                 '--disable-sync', '--window-size=' + size):
        options.add_argument(flag)
    # Chromium does not start as root without it; the page's users are not root.
    if hasattr(os, 'geteuid') and os.geteuid() == 0:
        options.add_argument('--no-sandbox')
    options.add_argument('--user-data-dir=' + tempfile.mkdtemp(prefix='quillon-web-profile-'))
    options.add_experimental_option('prefs', {'download.default_directory': downloads,
                                              'download.prompt_for_download': False})
    driver_path = os.environ.get('CHROMEDRIVER') or shutil.which('chromedriver') or \
        '/usr/bin/chromedriver'
    driver = webdriver.Chrome(service=Service(driver_path), options=options)
    driver.execute_cdp_cmd('Page.setDownloadBehavior',
                           {'behavior': 'allow', 'downloadPath': downloads})
    return driver


def read(path):
    with open(path, 'rb') as file:
        return file.read()


def native_convert(layout, path):
    """quillon LAYOUT LIST OUT in the list's folder: (its messages, exit status, output)."""
    out = tempfile.mkdtemp(prefix='quillon-web-native-')
    output = os.path.join(out, 'out.eco')
    run = subprocess.run([QUILLON, layout, os.path.basename(path), output],
                         cwd=os.path.dirname(path), capture_output=True)
    data = read(output) if os.path.exists(output) else None
    shutil.rmtree(out)
    return run.stdout.decode('utf-8'), run.returncode, data


@functools.lru_cache(maxsize=None)
def native_probe(path):
    """quillon-probe LIST in the list's folder: (its report, exit status)."""
    run = subprocess.run([PROBE, os.path.basename(path)], cwd=os.path.dirname(path),
                         capture_output=True)
    return run.stdout.decode('utf-8'), run.returncode


def report_verdict(report):
    """(kind, layout) from the last line of quillon-probe's report."""
    last = report.strip().splitlines()[-1]
    if match := re.match(r'likely layout: ([A-F])', last):
        return 'named', match.group(1)
    if match := re.match(r'ambiguous: ([A-F]) or', last):
        return 'ambiguous', match.group(1)
    if last.startswith('no layout'):
        return 'none', ''
    return 'unreadable', ''


def report_doubts(report, layout):
    """{words: (count, first lines)} of one layout's doubts in quillon-probe's report."""
    doubts = {}
    for line in report.splitlines():
        match = re.match(r'([A-F]): (\d+) x (.*): lines? ([\d, .]+)$', line)
        if match and match.group(1) == layout:
            numbers = [int(n) for n in re.findall(r'\d+', match.group(4))]
            doubts[match.group(3)] = (int(match.group(2)), numbers)
    return doubts


class Page:
    """The page in the browser, as a person uses it."""

    def __init__(self, driver, downloads):
        self.driver = driver
        self.downloads = downloads

    def load(self, url):
        self.driver.get(url)
        self.wait(lambda: self.js('return typeof quillonWorkerSource') == 'string')

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait(self, condition, seconds=60):
        end = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > end:
                raise AssertionError('the page did not get there in %d s' % seconds)
            time.sleep(0.02)

    def state(self):
        return self.js('return document.body.dataset.state')

    def settle(self, seconds=60):
        # A new list or layout is busy at once; the state changes only when the work is done.
        self.wait(lambda: self.state() not in BUSY, seconds)
        return self.state()

    def open(self, path):
        self.js('document.body.dataset.state = "probing"')
        field = self.driver.find_element(By.ID, 'file')
        self.js('arguments[0].value = ""', field)
        field.send_keys(path)
        return self.settle()

    def pick(self, layout):
        radio = self.driver.find_element(By.CSS_SELECTOR, 'input[name=layout][value=%s]' % layout)
        if radio.is_selected():  # the verdict's layout, converted already
            return self.settle()
        self.js('document.body.dataset.state = "converting"')
        radio.click()
        return self.settle()

    def text(self, element_id):
        return self.js('return document.getElementById(arguments[0]).textContent', element_id)

    def shown(self, element_id):
        return self.js('return !document.getElementById(arguments[0]).hidden', element_id)

    def verdict(self):
        return self.js('const v = document.getElementById("verdict");'
                       'return [v.dataset.kind, v.dataset.layout]')

    def layout(self):
        return self.js('const r = document.querySelector("input[name=layout]:checked");'
                       'return r ? r.value : ""')

    def save(self):
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        self.driver.find_element(By.ID, 'save').click()

        def finished():
            names = os.listdir(self.downloads)
            return names and not any(n.endswith('.crdownload') for n in names)
        self.wait(finished, 30)
        time.sleep(0.05)
        name = os.listdir(self.downloads)[0]
        return name, read(os.path.join(self.downloads, name))

    def doubts(self):
        """{words: (count, first lines)} as the page lists the probe's doubts."""
        items = self.js('return [...document.querySelectorAll("#doubts li")].map(li => '
                        '[li.textContent, Number(li.dataset.count)])')
        doubts = {}
        for text, count in items:
            match = re.match(r'\d+ \u00d7 (.*): lines? ([\d, \u2026]+)$', text)
            doubts[match.group(1)] = (count, [int(n) for n in re.findall(r'\d+', match.group(2))])
        return doubts

    def rows(self):
        return self.js('return [...document.querySelectorAll("#rows .row")].map(r => ({'
                       'line: Number(r.dataset.line), mark: r.dataset.mark,'
                       'doubts: Number(r.dataset.doubts || 0),'
                       'text: (r.querySelector(".text") || {}).textContent,'
                       'record: (r.querySelector(".rec") || {}).textContent || "",'
                       'why: (r.querySelector(".why") || {}).textContent || ""}))')

    def row(self, number):
        self.js('const g = document.getElementById("goto"); g.value = arguments[0];'
                'g.dispatchEvent(new Event("change"))', number)
        return next(r for r in self.rows() if r['line'] == number)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.downloads = tempfile.mkdtemp(prefix='quillon-web-downloads-')
        cls.lists = tempfile.mkdtemp(prefix='quillon-web-lists-')
        cls.driver = start_browser(cls.downloads)
        cls.page = Page(cls.driver, cls.downloads)
        cls.url = 'file://' + os.path.join(PAGE, 'index.html')
        cls.page.load(cls.url)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.downloads, ignore_errors=True)
        shutil.rmtree(cls.lists, ignore_errors=True)

    def write(self, name, data):
        path = os.path.join(self.lists, name)
        with open(path, 'wb') as file:
            file.write(data)
        return path

    def check_conversion(self, path, layout):
        """The page's conversion of the open list in `layout` is the command line's."""
        page = self.page
        messages, status, output = native_convert(layout, path)
        self.assertEqual(page.text('console'), messages)
        self.assertEqual(page.text('status'), 'exit status %d' % status)
        self.assertEqual(page.text('command').split(' ')[:2], ['quillon', layout])
        if output:
            name, saved = page.save()
            self.assertEqual(name, os.path.splitext(os.path.basename(path))[0] + '.eco')
            self.assertEqual(saved, output)
        else:
            # Never a silent empty file: the button is off and the page says why.
            self.assertTrue(self.driver.find_element(By.ID, 'save').get_attribute('disabled'))
            self.assertIn('nothing to save', page.text('save-note'))
        self.check_doubts(path, layout)
        return messages, status, output

    def check_doubts(self, path, layout):
        """The doubts the page lists are the probe's, and each line it names is marked so."""
        page = self.page
        report, _ = native_probe(path)
        doubts = page.doubts()
        self.assertEqual(doubts, report_doubts(report, layout))
        for words, (_, lines) in doubts.items():
            for number in lines:
                self.assertIn(words, page.row(number)['why'], 'line %d' % number)
        # So many lines marked with each doubt as the probe counts, the first ones those it names.
        marked = page.js('const counts = {};'
                         'result.marks.doubts.forEach((bits, i) => {'
                         '  for (let kind = 0; bits; ++kind, bits >>>= 1) {'
                         '    if (!(bits & 1)) continue;'
                         '    const words = facts.doubt_words[kind];'
                         '    counts[words] = counts[words] || [0, []];'
                         '    if (counts[words][0]++ < 5) counts[words][1].push(i + 1);'
                         '  }'
                         '});'
                         'return counts;')
        self.assertEqual({words: tuple(found) for words, found in marked.items()},
                         {words: (count, lines) for words, (count, lines) in doubts.items()})

    def check_list(self, path, pick=None):
        """The page on a list: the probe's verdict, then the conversion in that layout, or in
        `pick` where the probe names none."""
        page = self.page
        report, _ = native_probe(path)
        kind, layout = report_verdict(report)
        self.assertEqual(page.open(path), 'done' if layout else 'no-layout')
        self.assertEqual(page.verdict(), [kind, layout])
        self.assertEqual(page.layout(), layout)
        if not layout:
            self.assertTrue(page.shown('notice'))
            layout = pick
            self.assertEqual(page.pick(layout), 'done')
        messages, status, output = self.check_conversion(path, layout)
        rows = page.rows()
        lines = int(re.search(r': (\d+) lines', report).group(1))
        if lines <= 20:  # all of them in view
            self.assertEqual(len([r for r in rows if r['line'] <= lines]), lines)
            areas = [r for r in rows if r['mark'] == 'area']
            written = output.decode('utf-8', 'replace').split('\r\n')[:-1] if output else []
            self.assertEqual([r['record'] for r in areas], written)
        return rows

    def test_examples(self):
        examples = sorted(n for n in os.listdir(EXAMPLES) if n.endswith('.lst'))
        self.assertGreaterEqual(len(examples), 7)
        for name in examples:
            with self.subTest(name):
                rows = self.check_list(os.path.join(EXAMPLES, name))
                self.assertTrue(any(r['mark'] == 'area' for r in rows))

    def test_flawed_lists(self):
        utf16_list = 'AFRICA ..... General\r\nBBS.ADS .... Advertising\r\n'
        # Each list, and the layout to pick where the probe names none.
        flawed = {
            # The converter stops at line 3: the areas before it are saved as the command line
            # leaves them, and the lines after it are not read.
            'broken-d.lst': (b'"AFRICA","General talk"\n"BBS","Boards"\nnot a line of D\n'
                             b'"C_ECHO","The C language"\n', 'D'),
            # The end of the list is the format error: the last tag has no description.
            'last-tag-b.lst': (b'AFRICA\n General talk\nBBS\n', 'B'),
            # Doubtful areas: a comment, a heading row, a rule; and an empty description that
            # breaks layout A: so much of it is doubtful that the probe names no layout.
            'doubtful-a.lst': (b'TAG ......... Description\nAFRICA ...... General talk\n'
                               b';old ....... was here\n------ ...... ------\n'
                               b'BBS ......... Boards\nEMPTY .......   \n', 'A'),
            'utf16le-mark.lst': (b'\xff\xfe' + utf16_list.encode('utf-16-le'), None),
            'utf16be-mark.lst': (b'\xfe\xff' + utf16_list.encode('utf-16-be'), None),
            'utf16le-unmarked.lst': (utf16_list.encode('utf-16-le'), None),
            'utf8-mark-crlf.lst': (b'\xef\xbb\xbf"AFRICA",General talk\r\n"BBS",Boards\r\n', None),
            # A line over the line limit comes back in pieces.
            'long-line-a.lst': (b'LONG ... ' + b'x' * 1200 + b'\nSHORT ... one\n', 'A'),
            # Over a mebibyte in layout A, where the page starts converting in A ahead of the
            # verdict, until the last line, which only C reads: the verdict, and the file, are C's.
            'late-c.lst': (b''.join(b'AREA%d ..... Echo %d\n' % (n, n) for n in range(60000)) +
                           b'AB ...\n', None),
            'zero-byte-c.lst': (b'AFRICA "General"\nBBS\x00 "Boards"\n' +
                                b''.join(b'ECHO%d "Echo %d"\n' % (n, n) for n in range(12)), 'C'),
        }
        for name, (data, layout) in flawed.items():
            with self.subTest(name):
                self.check_list(self.write(name, data), layout)
        page = self.page
        # The marks: the line that breaks it, and the lines never read.
        page.open(os.path.join(self.lists, 'broken-d.lst'))
        page.pick('D')
        self.assertEqual([r['mark'] for r in page.rows()], ['area', 'area', 'breaks', 'not read'])
        page.open(os.path.join(self.lists, 'last-tag-b.lst'))
        page.pick('B')
        self.assertEqual([(r['line'], r['mark']) for r in page.rows()],
                         [(1, 'tag'), (2, 'area'), (3, 'tag'), (4, 'breaks')])
        page.open(os.path.join(self.lists, 'zero-byte-c.lst'))
        self.assertIn('a zero byte ended this line', page.row(2)['why'])
        page.open(os.path.join(self.lists, 'long-line-a.lst'))
        page.pick('A')
        self.assertIn('a piece of a line over 998 bytes', page.row(2)['why'])
        page.open(os.path.join(self.lists, 'utf16le-mark.lst'))
        self.assertIn('UTF-16LE with a byte-order mark', page.text('encoding'))
        self.assertIn('the output is UTF-8', page.text('encoding'))
        page.open(os.path.join(self.lists, 'utf16le-unmarked.lst'))
        self.assertIn('UTF-16LE without a byte-order mark', page.text('encoding'))

    def test_picker_reconverts(self):
        path = os.path.join(EXAMPLES, 'layout-a.lst')
        page = self.page
        page.open(path)
        for layout in ('C', 'F', 'B', 'A'):
            with self.subTest(layout):
                self.assertEqual(page.pick(layout), 'done')
                self.assertEqual(page.layout(), layout)
                self.check_conversion(path, layout)
        # Picked one after the other before either is done: the last one is shown.
        page.js('document.body.dataset.state = "converting"')
        for layout in ('F', 'C'):
            radio = 'input[name=layout][value=%s]' % layout
            self.driver.find_element(By.CSS_SELECTOR, radio).click()
        self.assertEqual(page.settle(), 'done')
        self.check_conversion(path, 'C')

    def test_lists_the_page_refuses(self):
        page = self.page
        cases = [
            ('empty.lst', b'', 'refused', 'is empty'),
            ('binary.lst', bytes(range(256)) * 64, 'no-layout', 'looks binary'),
            ('none-fits.lst', b'ab\ncd\n"x",\n', 'no-layout', 'No layout reads this list'),
            # UTF-16 without a mark whose first character is beyond ASCII: not taken as UTF-16.
            ('utf16-beyond-ascii.lst', '\u00c4RZTE ... Doctors\r\nBBS ... Boards\r\n'
             .encode('utf-16-le'), 'no-layout', 'UTF-16 list without a byte-order mark'),
        ]
        for name, data, state, words in cases:
            with self.subTest(name):
                self.assertEqual(page.open(self.write(name, data)), state)
                self.assertTrue(page.shown('notice'))
                self.assertIn(words, page.text('notice'))
                self.assertTrue(self.driver.find_element(By.ID, 'save').get_attribute('disabled'))
        # Over 100 MiB: refused before a byte is read (a sparse file).
        big = os.path.join(self.lists, 'huge.lst')
        with open(big, 'wb') as file:
            file.truncate(101 * 1024 * 1024)
        self.assertEqual(page.open(big), 'refused')
        self.assertIn('up to 100 MiB', page.text('notice'))
        # A layout picked all the same converts as the command line does.
        path = self.write('binary.lst', bytes(range(256)) * 64)
        page.open(path)
        self.assertEqual(page.pick('A'), 'done')
        self.check_conversion(path, 'A')

    def test_a_browser_without_webassembly(self):
        page = self.page
        page.js('quillonWorkerSource = "self.WebAssembly = undefined;\\n" + quillonWorkerSource;'
                'startWorkers()')
        try:
            page.open(os.path.join(EXAMPLES, 'layout-a.lst'))
            self.assertEqual(page.state(), 'error')
            self.assertIn('could', page.text('notice'))
            self.assertIn('converter', page.text('notice'))
        finally:
            page.load(self.url)

    def test_a_list_opened_over_another(self):
        # The first list is still being read when the second comes: the page shows the second.
        first = self.write('first.lst', b''.join(b'AREA%d ..... Echo %d\n' % (n, n)
                                                 for n in range(1000000)))
        page = self.page
        page.js('document.body.dataset.state = "probing"')
        field = self.driver.find_element(By.ID, 'file')
        page.js('arguments[0].value = ""', field)
        field.send_keys(first)
        page.js('arguments[0].value = ""', field)
        self.check_list(os.path.join(EXAMPLES, 'layout-b.lst'))
        self.assertIn('layout-b.lst', page.text('list-name'))

    def test_probe_report_word_for_word(self):
        page = self.page
        for name in ('layout-b.lst', 'layout-a-utf16.lst'):
            with self.subTest(name):
                path = os.path.join(EXAMPLES, name)
                page.open(path)
                page.js('document.getElementById("report-box").open = true')
                report, status = native_probe(path)
                expected = report + '(exit status %d)\n' % status
                page.wait(lambda: page.text('report') == expected, 20)

    def test_drop_and_paste(self):
        page = self.page
        data = read(os.path.join(EXAMPLES, 'layout-e.lst'))
        page.js('document.body.dataset.state = "probing";'
                'const t = new DataTransfer();'
                't.items.add(new File([new Uint8Array(arguments[0])], "dropped.lst"));'
                'document.dispatchEvent(new DragEvent("drop", {dataTransfer: t}))', list(data))
        self.assertEqual(page.settle(), 'done')
        self.check_conversion(self.write('dropped.lst', data), 'E')
        text = 'AFRICA.GENERAL ... General talk\nC_ECHO ... The C language\n'
        page.driver.find_element(By.ID, 'paste-open').click()
        page.driver.find_element(By.ID, 'paste-text').send_keys(text)
        page.js('document.body.dataset.state = "probing"')
        page.driver.find_element(By.ID, 'paste-convert').click()
        self.assertEqual(page.settle(), 'done')
        self.check_conversion(self.write('pasted.lst', text.encode('utf-8')), 'A')

    def test_from_a_static_server(self):
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass
        handler = functools.partial(Quiet, directory=PAGE)
        server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            self.page.load('http://127.0.0.1:%d/index.html' % server.server_address[1])
            self.check_list(os.path.join(EXAMPLES, 'layout-d.lst'))
        finally:
            server.shutdown()
            server.server_close()
            self.page.load(self.url)

    @unittest.skipUnless(MAKE_LIST, 'no list maker given')
    def test_large_list(self):
        path = os.path.join(self.lists, 'large-a.lst')
        with open(path, 'wb') as file:
            subprocess.run([MAKE_LIST, 'A', str(50 * 1024 * 1024)], stdout=file, check=True)
        page = self.page
        runs = []
        for _ in range(2):
            page.js('document.body.dataset.state = "probing"')
            field = page.driver.find_element(By.ID, 'file')
            page.js('arguments[0].value = ""', field)
            field.send_keys(path)
            end = time.monotonic() + 120
            # The tab answers all the while: each look at the progress bar is a script the
            # page's thread runs, and the bar moves.
            seen, gaps, last = set(), [], time.monotonic()
            while page.state() in BUSY and time.monotonic() < end:
                seen.add(page.js('return document.getElementById("progress").value'))
                now = time.monotonic()
                gaps.append(now - last)
                last = now
                time.sleep(0.01)
            self.assertEqual(page.state(), 'done')
            self.assertGreater(len([v for v in seen if 0 < v < 1]), 3)
            self.assertLess(max(gaps), 0.5)
            runs.append(dict(page.js('return document.body.dataset'), gap=max(gaps)))
        figures = min(runs, key=lambda run: float(run['savedAfter']))
        seconds, saved_after = float(figures['seconds']), float(figures['savedAfter'])

        def best(command):
            times = []
            for _ in range(3):
                start = time.monotonic()
                subprocess.run(command, cwd=self.lists, stdout=subprocess.DEVNULL, check=False)
                times.append(time.monotonic() - start)
            return min(times)
        native_probe_s = best([PROBE, 'large-a.lst'])
        native_convert_s = best([QUILLON, 'A', 'large-a.lst', os.path.join(self.lists, 'n.eco')])
        native_s = native_probe_s + native_convert_s
        print('\n50 MiB list in the page, the better of two runs: the file to save after %.2f s, '
              'every line marked after %.2f s (reading %s s, then the probe %s s, the conversion '
              '%s s and the marks %s s side by side; the page answered within %.2f s all the '
              'while); native quillon-probe %.2f s + quillon %.2f s = %.2f s; page / native %.1f '
              'and %.1f'
              % (saved_after, seconds, figures['readSeconds'], figures['probeSeconds'],
                 figures['convertSeconds'], figures['marksSeconds'], figures['gap'],
                 native_probe_s, native_convert_s, native_s, saved_after / native_s,
                 seconds / native_s), file=sys.stderr)
        # A loose bound, which a busy machine keeps too: the page does the work of the two
        # programs in about three times theirs (the figures above).
        self.assertLess(saved_after, 8 * native_s + 0.5)
        name, saved = page.save()
        self.assertEqual(saved, read(os.path.join(self.lists, 'n.eco')))
        self.check_doubts(path, 'A')
        # The last line is in reach.
        page.row(1)
        page.js('const g = document.getElementById("goto"); g.value = 1000000000;'
                'g.dispatchEvent(new Event("change"))')
        with open(path, 'rb') as file:
            lines = sum(block.count(b'\n') for block in iter(lambda: file.read(1 << 20), b''))
        self.assertEqual(max(r['line'] for r in page.rows()), lines)


def screenshot(path, list_path):
    """The page on a list, as docs/web-page.png shows it."""
    downloads = tempfile.mkdtemp()
    driver = start_browser(downloads, '1500,1000')
    page = Page(driver, downloads)
    page.load('file://' + os.path.join(PAGE, 'index.html'))
    page.open(list_path)
    driver.save_screenshot(path)
    driver.quit()


if __name__ == '__main__':
    if os.environ.get('QUILLON_WEB_SCREENSHOT'):
        screenshot(os.environ['QUILLON_WEB_SCREENSHOT'], os.environ['QUILLON_WEB_SCREENSHOT_LIST'])
        sys.exit(0)
    unittest.main(argv=[sys.argv[0], '-v'] + sys.argv[5:])
