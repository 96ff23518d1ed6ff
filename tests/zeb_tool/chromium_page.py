"""Debian's chromium, headless, driven over the DevTools protocol on a pipe
(--remote-debugging-pipe) with Python's standard library alone; and a
reader of the PNG screenshots it takes.

Nothing here waits on a timer: each step reads the browser's answers as they
come, and a step that needs the page to settle asks the page for a promise
that ends when it has.
"""
import base64
import json
import os
import select
import shutil
import struct
import subprocess
import tempfile
import zlib

# Only a guard against a browser that has stopped answering: each message
# normally comes at once.
ANSWER_LIMIT_SECONDS = 120


class BrowserError(Exception):
    pass


class Chromium:
    """One headless browser with one page, in a profile of its own."""

    def __init__(self, width=1200, height=3000):
        binary = shutil.which("chromium")
        if binary is None:
            raise BrowserError("Debian's chromium is not installed "
                               "(scripts/deps.sh lists it with the test packages)")
        self.profile = tempfile.mkdtemp(prefix="zeb-chromium-")
        words = [binary, "--headless", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync",
                 "--disable-extensions", "--force-color-profile=srgb",
                 "--hide-scrollbars", "--user-data-dir=" + self.profile,
                 "--remote-debugging-pipe", "about:blank"]
        if os.geteuid() == 0:
            words.insert(1, "--no-sandbox")  # chromium refuses root otherwise
        to_browser_read, self._to_browser = os.pipe()
        self._from_browser, from_browser_write = os.pipe()

        def wire_pipe():
            # The browser reads commands on 3 and answers on 4. Moved out of
            # the way first, as a pipe may already be 3 or 4; dup2 makes the
            # copies inheritable.
            reading, writing = os.dup(to_browser_read), os.dup(from_browser_write)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        self.process = subprocess.Popen(words, preexec_fn=wire_pipe, close_fds=False,
                                        stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self._buffer = b""
        self._next_id = 0
        self.events = []
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Log", "Network"):
            self.page(domain + ".enable")
        self.page("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1,
                   "mobile": False})

    def close(self):
        try:
            self.call("Browser.close")
        except (BrowserError, OSError):
            pass
        self.process.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def _read_message(self):
        while b"\0" not in self._buffer:
            ready, _, _ = select.select([self._from_browser], [], [], ANSWER_LIMIT_SECONDS)
            if not ready:
                raise BrowserError("chromium stopped answering")
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise BrowserError("chromium ended (status %s)" % self.process.poll())
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        while True:
            answer = self._read_message()
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise BrowserError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def page(self, method, params=None):
        return self.call(method, params, self.session)

    def wait_event(self, method):
        """Reads until the page sends `method`; earlier events are kept."""
        while True:
            message = self._read_message()
            if "method" in message:
                self.events.append(message)
                if message["method"] == method:
                    return message

    def open(self, url):
        self.events = []
        self.page("Page.navigate", {"url": url})
        self.wait_event("Page.loadEventFired")

    def evaluate(self, expression):
        """The value of `expression`; a promise is waited for."""
        result = self.page("Runtime.evaluate", {"expression": expression,
                                                 "returnByValue": True,
                                                 "awaitPromise": True})
        if "exceptionDetails" in result:
            raise BrowserError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def show_all_pictures(self):
        """Scrolls each row of a zeb sheet page whose picture still waits
        (as the text of its noscript) into view, a frame at a time, until
        none waits, then back to the top; returns how many still wait when
        600 frames in a row brought none."""
        return self.evaluate("""new Promise(done => {
  let idle = 0, before = -1;
  (function look() {
    const waiting = document.querySelectorAll('#bitmaps td.picture > noscript');
    idle = waiting.length === before ? idle + 1 : 0;
    before = waiting.length;
    if (waiting.length === 0 || idle > 600) {
      window.scrollTo(0, 0);
      requestAnimationFrame(() => requestAnimationFrame(() => done(waiting.length)));
      return;
    }
    waiting[0].parentElement.scrollIntoView();
    requestAnimationFrame(look);
  })();
})""")

    def screenshot(self, clip=None):
        """A PNG of the viewport, or of `clip` (x, y, width, height)."""
        params = {"format": "png"}
        if clip:
            params["clip"] = dict(zip(("x", "y", "width", "height"), clip), scale=1)
        return base64.b64decode(self.page("Page.captureScreenshot", params)["data"])

    def pixel(self, x, y):
        """The (r, g, b) shown at a point of the page."""
        _, _, rows = read_png(self.screenshot((x, y, 1, 1)))
        return rows[0][0]

    def errors(self):
        """What the page told as errors: console errors, exceptions, CSP."""
        found = []
        for event in self.events:
            method, params = event["method"], event.get("params", {})
            if method == "Runtime.exceptionThrown":
                found.append(json.dumps(params.get("exceptionDetails")))
            elif method == "Runtime.consoleAPICalled" and params.get("type") == "error":
                found.append(json.dumps(params.get("args")))
            elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
                found.append(params["entry"].get("text", ""))
        return found

    def requests(self):
        return [event["params"]["request"]["url"] for event in self.events
                if event["method"] == "Network.requestWillBeSent"]


def read_png(data):
    """(width, height, rows): rows of (r, g, b) tuples of an 8-bit RGB or RGBA
    PNG, not interlaced (what chromium's screenshots are)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + size
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("a PNG of depth %d, colour %d, interlace %d" % (depth, colour, interlace))
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
            elif kind != 0:
                raise ValueError("PNG filter %d" % kind)
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows
