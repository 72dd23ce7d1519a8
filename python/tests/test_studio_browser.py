"""The studio in a real browser: headless Chromium driven through Selenium
(Debian's chromium, chromium-driver and python3-selenium), against the server
started as users start it, on 127.0.0.1 and a free port.

Set STUDIO_SCREENSHOTS to a folder (docs, say) to keep the screenshots the
tests take there; otherwise they go to the test's temporary folder."""

import base64
import inspect
import math
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

import sekcja
from sekcja.studio.app import stresses_of
from test_studio_api import EXAMPLE, console, console_program

WAIT = 120  # s: the longest wait for the page, far above its usual time


@pytest.fixture(scope="module")
def server():
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join([str(Path(sekcja.__file__).parents[1])] +
                                        ([env["PYTHONPATH"]] if env.get("PYTHONPATH") else []))
    p = subprocess.Popen([sys.executable, "-m", "sekcja.studio", "--host", "127.0.0.1", "--port", "0"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
    try:
        url = p.stdout.readline().strip()
        assert re.fullmatch(r"http://127\.0\.0\.1:\d+/", url), url
        yield url
    finally:
        p.terminate()
        p.wait(timeout=30)


@pytest.fixture(scope="module")
def browser():
    options = webdriver.ChromeOptions()
    options.add_argument("--headless=new")
    options.add_argument("--window-size=1400,1000")
    options.add_argument("--disable-gpu")
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to run its sandbox as root
    chromium = shutil.which("chromium")
    if chromium:
        options.binary_location = chromium
    driver_path = shutil.which("chromedriver")
    service = Service(executable_path=driver_path) if driver_path else Service()
    d = webdriver.Chrome(service=service, options=options)
    yield d
    d.quit()


@pytest.fixture
def page(browser, server):
    browser.get(server)
    WebDriverWait(browser, WAIT).until(lambda d: d.execute_script("return document.body.dataset.ready"))
    return browser


def shot(d, name, tmp_path):
    folder = Path(os.environ.get("STUDIO_SCREENSHOTS") or tmp_path)
    folder.mkdir(parents=True, exist_ok=True)
    path = folder / name
    assert d.save_screenshot(str(path))
    assert path.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def analyse(d):
    d.find_element(By.ID, "analyse").click()
    WebDriverWait(d, WAIT).until(lambda d: d.execute_script(
        "return studio.curve !== null && !document.getElementById('analyse').disabled"))


def channel():
    return sekcja.sections.lipped_channel(200, 70, 20, 2, 2.1e5, 0.3)


def test_the_default_section_analyses_and_its_curve_shows_the_modules_minimum(page, tmp_path):
    d = page
    assert d.find_element(By.ID, "kind").get_attribute("value") == "lipped_channel"
    # the section is drawn before anything is analysed: five plates
    assert len(d.find_elements(By.CSS_SELECTOR, "#section-svg polyline")) == 5
    analyse(d)
    lengths = d.execute_script("return studio.curve.lengths")
    points = d.find_elements(By.CSS_SELECTOR, "#signature circle.pt")
    assert len(lengths) == 80 and 40 <= len(points) <= 80  # points above the drawn range are not offered
    curve = sekcja.signature(channel(), lengths)
    curve = stresses_of(curve)
    marked = {m.get_attribute("data-label"): float(m.get_attribute("data-value"))
              for m in d.find_elements(By.CSS_SELECTOR, "#signature .minimum")}
    # the local and the distortional minimum (106.5 at 154.6 mm, 208.4 at
    # 637.2 mm); the curve's lowest value, at its end, still falls (the
    # global branch) and is no minimum
    if hasattr(sekcja, "classify"):
        assert sorted(marked) == ["distortional", "local"]
    assert np.nanmin(curve) == curve[-1] and curve[-1] not in marked.values()
    # every marked minimum is a value of the curve, below both neighbours,
    # with its load against yield beside it (fy = 350)
    said = d.find_element(By.ID, "minima").text
    ratios = [float(v) for v in re.findall(r"Pcr/Py = ([0-9.]+)", said)]
    assert len(ratios) == len(marked)
    for v, ratio in zip(sorted(marked.values()), sorted(ratios)):
        k = int(np.flatnonzero(curve == v)[0])
        assert 0 < k < len(curve) - 1 and curve[k - 1] > v <= curve[k + 1]
        assert ratio == pytest.approx(v / 350, rel=5e-3)
    # in the section's units, given once
    assert "MPa at" in said and " mm" in said
    labels = [t.text for t in d.find_elements(By.CSS_SELECTOR, "#signature-svg text")]
    assert "half-wavelength (mm)" in labels and "critical stress (MPa)" in labels
    Select(d.find_element(By.ID, "units")).select_by_value("in-ksi")
    labels = [t.text for t in d.find_elements(By.CSS_SELECTOR, "#signature-svg text")]
    assert "half-wavelength (in)" in labels and "critical stress (ksi)" in labels
    assert "ksi at" in d.find_element(By.ID, "minima").text
    Select(d.find_element(By.ID, "units")).select_by_value("mm-MPa")
    assert "ms" in d.find_element(By.ID, "timing").text


def test_a_click_on_the_curve_shows_the_mode_there(page, tmp_path):
    d = page
    analyse(d)
    # the point nearest 640 mm, by the channel's distortional minimum
    point = min(d.find_elements(By.CSS_SELECTOR, "#signature circle.pt"),
                key=lambda p: abs(math.log(float(p.get_attribute("data-length")) / 640)))
    length = float(point.get_attribute("data-length"))
    d.execute_script("arguments[0].scrollIntoView({block: 'center'})", point)
    point.click()
    WebDriverWait(d, WAIT).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#modes .mode-caption"))
    # the section and its buckled shape: two lines per plate
    assert len(d.find_elements(By.CSS_SELECTOR, "#mode-svg polyline")) == 10
    caption = d.find_element(By.CSS_SELECTOR, "#modes .mode-caption").text
    r = sekcja.buckle(channel(), length)
    shown = float(re.search(r"critical stress ([0-9.e+-]+)", caption).group(1))
    assert shown == pytest.approx(r.critical_stress, rel=5e-4)
    assert f"{r.half_waves} half-wave" in caption
    if hasattr(sekcja, "classify"):
        assert sekcja.classify(r).label in caption
    d.execute_script("window.scrollTo(0, 0)")
    shot(d, "studio.png", tmp_path)


def test_the_design_strength_table_is_the_modules(page):
    d = page
    d.find_element(By.ID, "dsm-run").click()
    if not hasattr(sekcja, "dsm"):
        WebDriverWait(d, WAIT).until(lambda d: "sekcja.dsm" in d.find_element(By.ID, "dsm-message").text)
        return
    WebDriverWait(d, WAIT).until(lambda d: d.find_element(By.ID, "dsm-table").text)
    member = float(d.find_element(By.ID, "member-length").get_attribute("value"))
    fy = float(d.find_element(By.ID, "fy").get_attribute("value"))
    r = sekcja.dsm.compression(channel(), member, fy)
    rows = {tr.find_elements(By.TAG_NAME, "td")[0].text: tr.find_elements(By.TAG_NAME, "td")[1].text
            for tr in d.find_elements(By.CSS_SELECTOR, "#dsm-table tr")}
    assert float(rows["Pn"]) == pytest.approx(r.Pn, rel=1e-4) and rows["governs"] == r.governs


@pytest.mark.parametrize("typed, words, marked", [
    ("abc", 'web = "abc" must be a number', True),
    ("-5", "plates[2]: width = -5 must be a positive finite number", False),
])
def test_a_bad_field_shows_the_programs_message(page, typed, words, marked):
    d = page
    web = d.find_element(By.ID, "dim-web")
    web.clear()
    web.send_keys(typed)
    d.find_element(By.ID, "analyse").click()
    WebDriverWait(d, WAIT).until(lambda d: words in d.find_element(By.ID, "message").text)
    if marked:  # the studio named the field: it is marked, with the message beside it
        assert "bad" in web.get_attribute("class")
        assert web.find_element(By.XPATH, "..").find_element(By.CLASS_NAME, "msg").text == words
    web.clear()
    web.send_keys("200")
    WebDriverWait(d, WAIT).until(lambda d: d.find_element(By.ID, "message").text == "")
    assert "bad" not in web.get_attribute("class")


def test_the_exports_are_the_curve_the_pictures_and_a_snippet_that_repeats_it(page, tmp_path, server):
    d = page
    analyse(d)
    # what the page would save, caught on its way to the browser's downloads
    d.execute_script("""
        window.saved = {};
        window.download = (name, blob) => blob.arrayBuffer().then((b) => {
            window.saved[name] = btoa(String.fromCharCode(...new Uint8Array(b))); });""")
    d.find_element(By.ID, "export-csv").click()
    d.find_element(By.CSS_SELECTOR, "[data-svg=signature-svg] .export-svg").click()
    d.find_element(By.CSS_SELECTOR, "[data-svg=signature-svg] .export-png").click()
    d.find_element(By.ID, "export-py").click()
    names = ["signature.csv", "signature.svg", "signature.png", "sekcja_analysis.py"]
    WebDriverWait(d, WAIT).until(lambda d: d.execute_script("return Object.keys(window.saved).length") == 4)
    saved = {k: base64.b64decode(v) for k, v in d.execute_script("return window.saved").items()}
    assert sorted(saved) == sorted(names)
    curve = d.execute_script("return studio.curve")
    rows = saved["signature.csv"].decode().splitlines()
    assert rows[0].startswith("length,critical stress mode 1")
    assert [float(r.split(",")[0]) for r in rows[1:]] == curve["lengths"]
    assert [float(r.split(",")[1]) for r in rows[1:]] == curve["critical_stress"][0]
    assert saved["signature.svg"].startswith(b"<?xml") and b"<svg" in saved["signature.svg"]
    assert saved["signature.png"][:8] == b"\x89PNG\r\n\x1a\n"
    # the snippet, run with the module, finds the page's lowest value (its
    # lengths are numpy's, the page's to rounding)
    script = tmp_path / "snippet.py"
    script.write_bytes(saved["sekcja_analysis.py"])
    env = dict(os.environ, PYTHONPATH=str(Path(sekcja.__file__).parents[1]))
    p = subprocess.run([sys.executable, str(script)], capture_output=True, text=True, timeout=300, env=env)
    assert p.returncode == 0, p.stderr
    lowest = float(re.search(r"lowest: (\S+)", p.stdout).group(1))
    assert lowest == pytest.approx(min(v for v in curve["critical_stress"][0] if v is not None), rel=1e-5)


def test_two_tabs_are_served_at_once(page, server):
    d = page
    first = d.current_window_handle
    d.switch_to.new_window("tab")
    try:
        d.get(server)
        WebDriverWait(d, WAIT).until(lambda d: d.execute_script("return document.body.dataset.ready"))
        d.find_element(By.ID, "l-count").clear()
        d.find_element(By.ID, "l-count").send_keys("20")
        d.find_element(By.ID, "analyse").click()
        d.switch_to.window(first)
        analyse(d)
        d.switch_to.window(d.window_handles[-1])
        WebDriverWait(d, WAIT).until(lambda d: d.execute_script("return studio.curve !== null"))
        assert len(d.execute_script("return studio.curve.lengths")) == 20
    finally:
        d.close()
        d.switch_to.window(first)


def test_the_box_tabs_wysk_is_the_consoles_byte_for_byte(page, tmp_path):
    d = page
    d.find_element(By.ID, "tab-box").click()
    deck = (EXAMPLE / "DA.TXT").read_bytes()
    for name, v in zip(("A", "B", "L", "H", "E", "NI", "SIGY"), sekcja.read_deck(deck)):
        field = d.find_element(By.ID, f"box-{name}")
        field.clear()
        field.send_keys(repr(v))
    d.find_element(By.ID, "analyse-box").click()
    WebDriverWait(d, WAIT).until(lambda d: d.find_element(By.ID, "wysk").is_displayed())
    href = d.find_element(By.ID, "wysk").get_attribute("href")
    assert href.startswith("data:text/plain;base64,")
    wysk, stderr = console(deck, tmp_path / "console")
    assert base64.b64decode(href.split(",", 1)[1]) == wysk
    # the note on the member, the limit state and the path are shown
    if console_program():
        assert d.find_element(By.ID, "box-note").text in stderr
    values = d.find_element(By.ID, "box-values").text
    assert "limit state M/Mkr" in values and "critical stress" in values
    assert d.find_elements(By.CSS_SELECTOR, "#path-svg polyline")
    shot(d, "studio-box.png", tmp_path)


def test_the_centroid_and_the_shear_centre_are_drawn_where_they_lie(page):
    d = page
    p = sekcja.properties(channel())
    marks = {}
    for name in ("centroid", "shear-centre"):
        g = d.find_element(By.CSS_SELECTOR, f"#section-svg g.{name}")
        c = g.find_element(By.TAG_NAME, "circle")
        marks[name] = (float(c.get_attribute("cx")), float(c.get_attribute("cy")))
        assert (float(g.get_attribute("data-x")), float(g.get_attribute("data-y"))) == pytest.approx(
            p.centroid if name == "centroid" else p.shear_centre, rel=1e-12)
    # the web: the tallest plate, drawn straight up; the channel is
    # symmetric about its mid-height, its centroid lies between the web and
    # the lips, its shear centre outside, behind the web
    webs = []
    for line in d.find_elements(By.CSS_SELECTOR, "#section-svg polyline"):
        pts = [tuple(map(float, q.split(","))) for q in line.get_attribute("points").split()]
        webs.append((max(y for _, y in pts) - min(y for _, y in pts), pts))
    _, web = max(webs)
    x_web, mid = web[0][0], (web[0][1] + web[-1][1]) / 2
    for name, (x, y) in marks.items():
        assert y == pytest.approx(mid, abs=0.05)
    assert marks["shear-centre"][0] < x_web < marks["centroid"][0]
    said = d.find_element(By.ID, "properties").text
    assert "centroid C (-49.74, -80) mm" in said and "shear centre S (-102, -80) mm" in said


def test_the_design_strength_in_bending_of_a_section_given_in_compression(page):
    d = page
    assert Select(d.find_element(By.ID, "load")).first_selected_option.text == "compression"
    Select(d.find_element(By.ID, "dsm-kind")).select_by_value("bending")
    d.find_element(By.ID, "dsm-run").click()
    WebDriverWait(d, WAIT).until(lambda d: "Mn" in d.find_element(By.ID, "dsm-table").text)
    rows = {tr.find_elements(By.TAG_NAME, "td")[0].text: [td.text for td in tr.find_elements(By.TAG_NAME, "td")[1:]]
            for tr in d.find_elements(By.CSS_SELECTOR, "#dsm-table tr")}
    bent = sekcja.sections.lipped_channel(200, 70, 20, 2, 2.1e5, 0.3, load="bending")
    r = sekcja.dsm.bending(bent, 1500, 350)
    assert float(rows["Mn"][0]) == pytest.approx(r.Mn, rel=1e-4) and rows["Mn"][1] == "N\u00b7mm"
    assert float(rows["Mcrd/My"][0]) == pytest.approx(r.Mcrd / r.My, rel=1e-4)
    beam = sekcja.dsm.classical_lateral_torsional(bent, 1500)
    assert rows["global mode"][0] == "lateral-torsional"
    assert f"beam theory {float(re.search(r'beam theory ([0-9.e+]+)', rows['global mode'][2]).group(1)):.5g}" \
        == f"beam theory {beam:.5g}"
    assert any("replaced by bending" in v[2] for k, v in rows.items() if k == "note")


def test_each_template_offers_the_fields_its_function_takes(page):
    # the inside corner radius among them, where the function takes one
    d = page
    kinds = d.execute_script("return Object.keys(studio.kinds)")
    assert sorted(kinds) == sorted(sekcja.sections.__all__)
    for kind in kinds:
        Select(d.find_element(By.ID, "kind")).select_by_value(kind)
        offered = {e.get_attribute("data-param") for e in d.find_elements(By.CSS_SELECTOR, "#dims [data-param]")}
        taken = set(inspect.signature(getattr(sekcja.sections, kind)).parameters) - {"E", "nu", "load", "steps"}
        assert offered == taken, kind
        assert ("radius" in offered) == ("radius" in inspect.signature(getattr(sekcja.sections, kind)).parameters)
    Select(d.find_element(By.ID, "kind")).select_by_value("lipped_channel")
