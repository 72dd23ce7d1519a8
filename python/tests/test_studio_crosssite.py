"""Another page in the same browser tries to use the studio, and fails:
headless Chromium (as test_studio_browser.py drives it) loads a page served
on another loopback port, which posts to the studio the ways any page can
(a no-cors fetch, sendBeacon, a fetch that asks first) and reads what it
can; and a name rebound to 127.0.0.1 (evil.example, mapped by Chromium's own
resolver rules: no request leaves the machine) reaches the studio with its
own name as Host.  The studio's log says what each request got."""

import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

import sekcja

WAIT = 60
DECK = dict(zip(("A", "B", "L", "H", "E", "NI", "SIGY"), (100, 200, 300, 1, 2.1e5, 0.3, 235)))

ATTACK = """<!doctype html><html><body><p id="state">trying</p><script>
const studio = "%(studio)s", deck = JSON.stringify(%(deck)s);
window.read = [];
async function attempt(name, f) {
  try { const r = await f(); window.read.push([name, r.type, r.status, r.type === "opaque" ? "" : await r.text()]); }
  catch (e) { window.read.push([name, "error", 0, String(e)]); }
}
(async () => {
  await attempt("no-cors post", () => fetch(studio + "api/deck", { method: "POST", mode: "no-cors", body: deck }));
  await attempt("no-cors json", () => fetch(studio + "api/deck", { method: "POST", mode: "no-cors", body: deck,
                                                                  headers: { "Content-Type": "application/json" } }));
  window.read.push(["beacon", "sent", 0, String(navigator.sendBeacon(studio + "api/deck", deck))]);
  await attempt("cors json", () => fetch(studio + "api/deck", { method: "POST", body: deck,
                                                               headers: { "Content-Type": "application/json" } }));
  await attempt("cors get", () => fetch(studio + "api/kinds"));
  document.getElementById("state").textContent = "done";
})();
</script></body></html>"""


def start_studio(log):
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join([str(Path(sekcja.__file__).parents[1])] +
                                        ([env["PYTHONPATH"]] if env.get("PYTHONPATH") else []))
    with open(log, "w") as err:
        p = subprocess.Popen([sys.executable, "-m", "sekcja.studio", "--port", "0"],
                             stdout=subprocess.PIPE, stderr=err, text=True, env=env)
    return p, p.stdout.readline().strip()


@pytest.fixture(scope="module")
def studio(tmp_path_factory):
    log = tmp_path_factory.mktemp("studio") / "stderr.txt"
    p, url = start_studio(log)
    try:
        assert re.fullmatch(r"http://127\.0\.0\.1:\d+/", url), url
        yield url, int(url.rsplit(":", 1)[1].strip("/")), log
    finally:
        p.terminate()
        p.wait(timeout=30)


@pytest.fixture(scope="module")
def attacker(studio):
    """Another page, on another loopback port, aimed at the studio."""
    url, _, _ = studio

    class Page(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            host = self.headers["Host"].rsplit(":", 1)[0]
            body = (ATTACK % {"studio": url.replace("127.0.0.1", host), "deck": json.dumps(DECK)}).encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        yield server.server_address[1]
    finally:
        server.shutdown()
        server.server_close()


@pytest.fixture(scope="module")
def browser():
    options = webdriver.ChromeOptions()
    options.add_argument("--headless=new")
    options.add_argument("--disable-gpu")
    # the rebound name: Chromium resolves it itself, to this machine
    options.add_argument("--host-resolver-rules=MAP evil.example 127.0.0.1")
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    chromium = shutil.which("chromium")
    if chromium:
        options.binary_location = chromium
    driver_path = shutil.which("chromedriver")
    d = webdriver.Chrome(service=Service(executable_path=driver_path) if driver_path else Service(),
                         options=options)
    yield d
    d.quit()


def log_lines(log, start):
    """The studio's log of requests from line `start` on: (method, path, status)."""
    lines = log.read_text().splitlines()[start:]
    return [(m.group(1), m.group(2), m.group(3)) for m in
            (re.search(r'"(\w+) (\S+) HTTP/[\d.]+" (\d+)', line) for line in lines) if m]


def settled(log, start, least):
    """The log from `start` once at least `least` requests are in it and no
    more came for a second (20 s at most)."""
    end = time.monotonic() + 20
    seen = log_lines(log, start)
    while time.monotonic() < end:
        time.sleep(1.0)
        now = log_lines(log, start)
        if len(now) >= least and now == seen:
            break
        seen = now
    return seen


@pytest.mark.parametrize("name", ["127.0.0.1", "evil.example"])
def test_a_page_elsewhere_cannot_use_the_studio(browser, studio, attacker, name):
    _, _, log = studio
    start = len(log.read_text().splitlines())
    browser.get(f"http://{name}:{attacker}/")
    WebDriverWait(browser, WAIT).until(lambda d: d.find_element(By.ID, "state").text == "done")
    read = browser.execute_script("return window.read")
    # what the page could read: nothing of the studio's answers
    for what, kind, status, text in read:
        assert kind in ("opaque", "error", "sent"), (what, kind, status, text)
        assert "results" not in text and "lipped_channel" not in text
    requests = settled(log, start, 2)
    # what reached the studio was refused, before any analysis
    assert requests, "no request of the page reached the studio"
    assert all(status in ("403", "415") for _, _, status in requests), requests
    assert any(method == "POST" for method, _, _ in requests)


def test_a_name_rebound_to_this_machine_reads_nothing(browser, studio):
    # the attacker's page, once its name points here, asks the studio on
    # its own origin: the Host is the attacker's name
    _, port, log = studio
    start = len(log.read_text().splitlines())
    browser.get(f"http://evil.example:{port}/")
    text = browser.find_element(By.TAG_NAME, "body").text
    assert "this studio answers requests addressed to" in text and "sekcja studio" not in browser.title
    out = browser.execute_async_script("""
        const done = arguments[arguments.length - 1];
        fetch("/api/kinds").then(async (r) => done([r.status, await r.text()]), (e) => done([0, String(e)]));""")
    assert out[0] == 403 and "lipped_channel" not in out[1]
    out = browser.execute_async_script("""
        const done = arguments[arguments.length - 1];
        fetch("/api/deck", { method: "POST", headers: { "Content-Type": "application/json" },
                             body: arguments[0] }).then(async (r) => done([r.status, await r.text()]),
                                                        (e) => done([0, String(e)]));""", json.dumps(DECK))
    assert out[0] == 403 and "results" not in out[1]
    assert {s for _, _, s in settled(log, start, 3)} == {"403"}
    # the same page by the studio's own name is the studio
    browser.get(studio[0])
    WebDriverWait(browser, WAIT).until(lambda d: d.execute_script("return document.body.dataset.ready"))
    assert browser.title == "sekcja studio"
