// sekcja studio: the page's script.  Plain JavaScript, no library: it reads
// the forms, asks the studio's JSON API, and draws the answers as inline SVG.
// Every number shown comes from the API; the script computes none of them.
"use strict";

const $ = (id) => document.getElementById(id);
const SVGNS = "http://www.w3.org/2000/svg";
const LABEL_COLOURS = { local: "#1f6fb4", distortional: "#e07b00", global: "#2a9d3a" };
const NO_LABEL = "#333333";
const MODE_DASH = ["", "6 3", "2 3", "8 3 2 3"];
const NODES = "nodes";  // the kind option of the node and plate table

// The units the numbers are in, given once (the header's select): labels
// only, nothing is converted; the analysis needs consistent units.
const UNITS = {
  "mm-MPa": { length: "mm", stress: "MPa", force: "N", moment: "N\u00b7mm" },
  "m-kPa": { length: "m", stress: "kPa", force: "kN", moment: "kN\u00b7m" },
  "m-Pa": { length: "m", stress: "Pa", force: "N", moment: "N\u00b7m" },
  "in-ksi": { length: "in", stress: "ksi", force: "kip", moment: "kip\u00b7in" },
};
// The dimension of each value the page shows, by its name in the answers.
const DIMENSIONS = {
  length: ["length", "L", "Lcrl", "Lcrd", "centroid", "shear_centre", "extent"],
  area: ["A", "area"],
  modulus: ["Sf", "Wx_top", "Wx_bottom", "Wy_right", "Wy_left"],
  inertia: ["Ix", "Iy", "Ixy", "I1", "I2", "J"],
  warping: ["Iw"],
  stress: ["fy", "critical_stress", "stress"],
  force: ["Py", "Pcrl", "Pcrd", "Pcre", "Pne", "Pnl", "Pnd", "Pn"],
  moment: ["My", "Mcrl", "Mcrd", "Mcre", "Mne", "Mnl", "Mnd", "Mn"],
};
const POWERS = { area: 2, modulus: 3, inertia: 4, warping: 6 };

// The unit of a dimension ("length", "stress", ...) or of a value by its name.
function unit(what) {
  const u = UNITS[$("units").value] || UNITS["mm-MPa"];
  const dim = u[what] || POWERS[what] ? what : Object.keys(DIMENSIONS).find((d) => DIMENSIONS[d].includes(what));
  if (!dim) return "";
  if (POWERS[dim]) return `${u.length}${"\u2070\u00b9\u00b2\u00b3\u2074\u2075\u2076"[POWERS[dim]]}`;
  return u[dim];
}

// What the page knows; exposed for the browser tests and the console.
const studio = { kinds: null, edges: [], curve: null, curveSection: null, picked: null, timing: null, dsm: null, box: null };
window.studio = studio;

// ------------------------------------------------------------------ the API

async function api(path, body) {
  let response;
  try {
    response = await fetch(path, {
      method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body),
    });
  } catch (e) {
    return { ok: false, status: 0, data: { error: `the studio cannot be reached: ${e.message}` } };
  }
  let data;
  try {
    data = await response.json();
  } catch (e) {
    data = { error: `the studio answered ${response.status} without JSON` };
  }
  return { ok: response.ok, status: response.status, data };
}

// A field's value: a number where the text is one, else the text itself, so
// the studio can say what is wrong with it in its own words.
function value(input) {
  const text = input.value.trim();
  const n = Number(text);
  return text !== "" && Number.isFinite(n) ? n : text;
}

// ------------------------------------------------------------------ messages

function clearMarks(root) {
  root.querySelectorAll(".bad").forEach((e) => { e.classList.remove("bad"); e.removeAttribute("title"); });
  root.querySelectorAll(".msg").forEach((m) => { m.textContent = ""; });
}

// The element a field name points to: data-field="name", or a cell of the
// node and plate tables for "section.nodes[3].x" and "plates[2]".
function fieldElement(field, message) {
  let m = field && /^section\.(nodes|plates)\[(\d+)\](?:\.(\w+))?$/.exec(field);
  if (!m && message) m = /\b(nodes|plates)\[(\d+)\]/.exec(message);
  if (m) {
    const row = document.querySelectorAll(`#${m[1]}-table tbody tr`)[Number(m[2])];
    if (!row) return null;
    return (m[3] && row.querySelector(`[data-col="${m[3]}"]`)) || row;
  }
  if (!field) return null;
  return document.querySelector(`[data-field="${CSS.escape(field)}"]`);
}

function showError(box, data, root) {
  clearMarks(root);
  box.textContent = data.error;
  const el = fieldElement(data.field, data.error);
  if (el) {
    el.classList.add("bad");
    el.title = data.error;
    const msg = el.parentElement && el.parentElement.querySelector(".msg");
    if (msg) msg.textContent = data.error;
  }
}

function showOk(box, root) {
  box.textContent = "";
  clearMarks(root);
}

// ------------------------------------------------------------------ SVG

function el(name, attrs, parent) {
  const e = document.createElementNS(SVGNS, name);
  for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
  if (parent) parent.appendChild(e);
  return e;
}

function text(parent, x, y, s, attrs) {
  const t = el("text", Object.assign({ x, y, "font-size": 11, "font-family": "sans-serif", fill: "#222" }, attrs || {}), parent);
  t.textContent = s;
  return t;
}

function fmt(v, digits = 4) {
  if (v === null || v === undefined) return "\u2013";
  if (typeof v !== "number") return String(v);
  return Number(v.toPrecision(digits)).toString();
}

// Round numbers for axis ticks of a linear axis.
function linearTicks(lo, hi, count = 6) {
  const raw = (hi - lo) / count;
  const p = Math.pow(10, Math.floor(Math.log10(raw)));
  const step = [1, 2, 5, 10].map((f) => f * p).find((s) => s >= raw) || 10 * p;
  const out = [];
  for (let v = Math.ceil(lo / step) * step; v <= hi + 1e-9 * step; v += step) out.push(Number(v.toPrecision(12)));
  return out;
}

// A plot frame: axes, ticks and labels; returns mapping functions and the
// group to draw in (clipped to the frame).
function frame(svg, o) {
  const W = o.width, H = o.height, m = { l: 62, r: 16, t: 14, b: 42 };
  svg.setAttribute("viewBox", `0 0 ${W} ${H}`);
  svg.setAttribute("width", W);
  svg.setAttribute("height", H);
  el("rect", { x: 0, y: 0, width: W, height: H, fill: "white" }, svg);
  const tx = o.xlog ? Math.log10 : (v) => v;
  const x0 = tx(o.xmin), x1 = tx(o.xmax);
  const X = (v) => m.l + (tx(v) - x0) / (x1 - x0) * (W - m.l - m.r);
  const Y = (v) => H - m.b - (v - o.ymin) / (o.ymax - o.ymin) * (H - m.t - m.b);
  const axes = el("g", { stroke: "#999", "stroke-width": 1 }, svg);
  const xticks = [];
  if (o.xlog) {
    for (let d = Math.floor(x0); d <= Math.ceil(x1); d++) {
      for (const f of [1, 2, 5]) {
        const v = f * Math.pow(10, d);
        if (v >= o.xmin * (1 - 1e-9) && v <= o.xmax * (1 + 1e-9)) xticks.push({ v, major: f === 1 });
      }
    }
  } else {
    linearTicks(o.xmin, o.xmax).forEach((v) => xticks.push({ v, major: true }));
  }
  for (const t of xticks) {
    el("line", { x1: X(t.v), x2: X(t.v), y1: m.t, y2: H - m.b, stroke: t.major ? "#ddd" : "#eee" }, axes);
    text(svg, X(t.v), H - m.b + 14, fmt(t.v, 3), { "text-anchor": "middle", fill: t.major ? "#222" : "#777" });
  }
  for (const v of linearTicks(o.ymin, o.ymax)) {
    el("line", { x1: m.l, x2: W - m.r, y1: Y(v), y2: Y(v), stroke: "#e4e4e4" }, axes);
    text(svg, m.l - 5, Y(v) + 4, fmt(v, 4), { "text-anchor": "end" });
  }
  el("rect", { x: m.l, y: m.t, width: W - m.l - m.r, height: H - m.t - m.b, fill: "none", stroke: "#777" }, axes);
  text(svg, (m.l + W - m.r) / 2, H - 8, o.xlabel, { "text-anchor": "middle" });
  const yl = text(svg, 14, (m.t + H - m.b) / 2, o.ylabel, { "text-anchor": "middle" });
  yl.setAttribute("transform", `rotate(-90 14 ${(m.t + H - m.b) / 2})`);
  const clipId = `clip-${svg.id}`;
  const clip = el("clipPath", { id: clipId }, el("defs", {}, svg));
  el("rect", { x: m.l, y: m.t, width: W - m.l - m.r, height: H - m.t - m.b }, clip);
  const plot = el("g", { "clip-path": `url(#${clipId})` }, svg);
  return { X, Y, plot, svg, m, W, H };
}

function newSvg(holder, id) {
  holder.innerHTML = "";
  const svg = el("svg", { id }, holder);
  return svg;
}

// Polylines drawn to scale, y upwards, fitted into a box.
function drawShapes(svg, lines, opts) {
  const W = opts.width, H = opts.height, pad = 24;
  const xs = lines.flatMap((l) => l.x), ys = lines.flatMap((l) => l.y);
  const xmin = Math.min(...xs), xmax = Math.max(...xs), ymin = Math.min(...ys), ymax = Math.max(...ys);
  const span = Math.max(xmax - xmin, ymax - ymin, 1e-30);
  const k = Math.min((W - 2 * pad) / Math.max(xmax - xmin, span * 1e-3), (H - 2 * pad) / Math.max(ymax - ymin, span * 1e-3));
  const cx = (xmin + xmax) / 2, cy = (ymin + ymax) / 2;
  const P = (x, y) => `${(W / 2 + (x - cx) * k).toFixed(2)},${(H / 2 - (y - cy) * k).toFixed(2)}`;
  svg.setAttribute("viewBox", `0 0 ${W} ${H}`);
  svg.setAttribute("width", W);
  svg.setAttribute("height", H);
  el("rect", { x: 0, y: 0, width: W, height: H, fill: "white" }, svg);
  for (const l of lines) {
    const pts = l.x.map((x, i) => P(x, l.y[i])).join(" ");
    el("polyline", Object.assign({ points: pts, fill: "none", stroke: "#888", "stroke-width": 3,
      "stroke-linejoin": "round" }, l.attrs || {}), svg);
  }
  text(svg, 6, H - 6, `${fmt(xmax - xmin, 4)} \u00d7 ${fmt(ymax - ymin, 4)} ${unit("length")}`, { fill: "#666", "font-size": 10 });
  return { P, k, svg };
}

// ------------------------------------------------------------------ downloads

function download(name, blob) {
  const a = document.createElement("a");
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.appendChild(a);
  a.click();
  setTimeout(() => { URL.revokeObjectURL(a.href); a.remove(); }, 1000);
}

function svgText(svg) {
  return '<?xml version="1.0" encoding="UTF-8"?>\n' + new XMLSerializer().serializeToString(svg);
}

function exportSvg(id, name) {
  const svg = $(id);
  if (svg) download(`${name}.svg`, new Blob([svgText(svg)], { type: "image/svg+xml" }));
}

function exportPng(id, name) {
  const svg = $(id);
  if (!svg) return;
  const w = Number(svg.getAttribute("width")), h = Number(svg.getAttribute("height"));
  const img = new Image();
  img.onload = () => {
    const c = document.createElement("canvas");
    c.width = 2 * w;
    c.height = 2 * h;
    const g = c.getContext("2d");
    g.scale(2, 2);
    g.drawImage(img, 0, 0, w, h);
    c.toBlob((b) => download(`${name}.png`, b), "image/png");
  };
  img.src = "data:image/svg+xml;charset=utf-8," + encodeURIComponent(svgText(svg));
}

function setUpExports() {
  document.querySelectorAll(".exports").forEach((span) => {
    for (const kind of ["SVG", "PNG"]) {
      const b = document.createElement("button");
      b.type = "button";
      b.textContent = kind;
      b.className = `export-${kind.toLowerCase()}`;
      b.addEventListener("click", () => (kind === "SVG" ? exportSvg : exportPng)(span.dataset.svg, span.dataset.name));
      span.appendChild(b);
    }
  });
}

// ------------------------------------------------------------------ the section form

function currentKind() {
  return $("kind").value;
}

function buildKindSelect() {
  const select = $("kind");
  select.innerHTML = "";
  for (const name of Object.keys(studio.kinds)) {
    const o = document.createElement("option");
    o.value = name;
    o.textContent = name.replace(/_/g, " ");
    select.appendChild(o);
  }
  const o = document.createElement("option");
  o.value = NODES;
  o.textContent = "nodes and plates (table)";
  select.appendChild(o);
  select.value = "lipped_channel" in studio.kinds ? "lipped_channel" : select.options[0].value;
}

// The inputs of a ready-made section: its dimensions (E, nu and load are
// the material's and the load's fields).
function buildDims() {
  const kind = currentKind();
  const dims = $("dims");
  dims.innerHTML = "";
  const nodes = kind === NODES;
  $("nodes-editor").hidden = !nodes;
  $("kind-doc").textContent = nodes ? "Nodes of the centre line and the plates between them; a node that ends one plate takes an edge condition (free by default)." : studio.kinds[kind].doc;
  const loads = nodes ? ["compression", "bending", "bending-y"] : ["compression", "bending"];
  const load = $("load"), was = load.value;
  load.innerHTML = loads.map((l) => `<option value="${l}">${l}</option>`).join("");
  if (nodes) {
    load.value = loads.includes(was) ? was : "compression";
    return;
  }
  const k = studio.kinds[kind];
  load.value = k.example.load || (loads.includes(was) ? was : "compression");
  for (const p of k.parameters) {
    if (["E", "nu", "load", "steps"].includes(p.name)) continue;
    const label = document.createElement("label");
    label.className = "row";
    if (Array.isArray(p.default)) {  // edge conditions (start, end)
      label.append(`${p.name} `);
      p.default.forEach((d, i) => {
        const s = document.createElement("select");
        s.dataset.field = `section.${p.name}`;
        s.dataset.param = p.name;
        s.dataset.item = i;
        s.innerHTML = studio.edges.map((e) => `<option${e === d ? " selected" : ""}>${e}</option>`).join("");
        label.appendChild(s);
      });
    } else {
      const input = document.createElement("input");
      input.id = `dim-${p.name}`;
      input.dataset.field = `section.${p.name}`;
      input.dataset.param = p.name;
      const ex = k.example[p.name];
      if (Array.isArray(ex)) input.dataset.list = "1";  // a list of numbers, typed with commas
      input.value = ex !== undefined ? (Array.isArray(ex) ? ex.join(", ") : ex) : (p.default !== null ? p.default : "");
      const u = document.createElement("span");
      u.className = "unit";
      u.dataset.unit = p.name === "angle" ? "degrees" : "length";
      label.append(`${p.name} `, input, u);
    }
    const msg = document.createElement("span");
    msg.className = "msg";
    label.appendChild(msg);
    dims.appendChild(label);
  }
}

function nodeRow(x, y, edge) {
  const tr = document.createElement("tr");
  tr.innerHTML = `<td class="n"></td><td><input data-col="x" value="${x}"></td><td><input data-col="y" value="${y}"></td>
    <td><select data-col="edge"><option value="">\u2013</option>${studio.edges.map((e) => `<option${e === edge ? " selected" : ""}>${e}</option>`).join("")}</select></td>
    <td><button type="button" class="remove" title="remove">\u00d7</button></td>`;
  $("nodes-table").tBodies[0].appendChild(tr);
}

function plateRow(i, j, t) {
  const tr = document.createElement("tr");
  tr.innerHTML = `<td class="n"></td><td><input data-col="i" value="${i}"></td><td><input data-col="j" value="${j}"></td>
    <td><input data-col="t" value="${t}"></td><td><button type="button" class="remove" title="remove">\u00d7</button></td>`;
  $("plates-table").tBodies[0].appendChild(tr);
}

function numberRows() {
  for (const id of ["nodes-table", "plates-table"]) {
    [...$(id).tBodies[0].rows].forEach((r, k) => { r.cells[0].textContent = k; });
  }
}

function defaultNodes() {
  // the lipped channel 200 x 70 x 20 x 2 as nodes: lip, flange, web, flange, lip
  [[70, 180], [70, 200], [0, 200], [0, 0], [70, 0], [70, 20]].forEach(([x, y]) => nodeRow(x, y, ""));
  for (let k = 0; k < 5; k++) plateRow(k, k + 1, 2);
  numberRows();
}

function rows(id) {
  return [...$(id).tBodies[0].rows].map((r) => Object.fromEntries(
    [...r.querySelectorAll("[data-col]")].map((i) => [i.dataset.col, i.tagName === "SELECT" ? i.value : value(i)])));
}

// The section S of the API, from the form.
function sectionSpec() {
  const kind = currentKind();
  const common = { E: value($("E")), nu: value($("nu")), load: $("load").value };
  if (kind === NODES) {
    const nodes = rows("nodes-table");
    const edges = {};
    nodes.forEach((n, k) => { if (n.edge) edges[k] = n.edge; });
    return Object.assign({
      nodes: nodes.map((n) => [n.x, n.y]),
      plates: rows("plates-table").map((p) => [p.i, p.j, p.t]),
    }, common, { edges });
  }
  const given = { kind };
  $("dims").querySelectorAll("[data-param]").forEach((i) => {
    if (i.tagName === "SELECT") {
      (given[i.dataset.param] = given[i.dataset.param] || [])[Number(i.dataset.item)] = i.value;
    } else if (i.dataset.list) {
      given[i.dataset.param] = i.value.split(",").map((t) => value({ value: t }));
    } else {
      given[i.dataset.param] = value(i);
    }
  });
  const params = studio.kinds[kind].parameters.map((p) => p.name);
  for (const [k, v] of Object.entries(common)) if (params.includes(k)) given[k] = v;
  return given;
}

// ------------------------------------------------------------------ the section drawing

let drawSeq = 0;
let drawTimer = null;

function scheduleDraw() {
  clearTimeout(drawTimer);
  drawTimer = setTimeout(drawSection, 120);
  updateSnippet();
}

// The nodes of the table, numbered, on the section's drawing `d`, or on a
// drawing of the table's plates as typed (before the studio has checked them).
function drawNodes(d) {
  const nodes = rows("nodes-table"), plates = rows("plates-table");
  if (!d) {
    const lines = [];
    for (const p of plates) {
      const a = nodes[p.i], b = nodes[p.j];
      if (a && b && [a.x, a.y, b.x, b.y].every((v) => typeof v === "number")) lines.push({ x: [a.x, b.x], y: [a.y, b.y] });
    }
    if (!lines.length) return;
    d = drawShapes(newSvg($("drawing"), "section-svg"), lines, { width: 300, height: 220 });
  }
  const svg = d.svg;
  {
    nodes.forEach((n, k) => {
      if (typeof n.x !== "number" || typeof n.y !== "number") return;
      const [x, y] = d.P(n.x, n.y).split(",").map(Number);
      el("circle", { cx: x, cy: y, r: 3, fill: "#333" }, svg);
      text(svg, x + 4, y - 4, String(k), { "font-size": 10, fill: "#555" });
    });
  }
}

async function drawSection() {
  const seq = ++drawSeq;
  const nodes = currentKind() === NODES;
  if (nodes) drawNodes();
  const r = await api("/api/section", { section: sectionSpec() });
  if (seq !== drawSeq) return;  // a later edit has asked again
  const box = $("message"), form = $("section-form");
  if (!r.ok) {
    if (!(nodes && r.status === 501)) showError(box, r.data, form);
    else box.textContent = r.data.error;
    $("properties").textContent = "";
    return;
  }
  showOk(box, form);
  const p = r.data.properties;
  const drawn = drawShapes(newSvg($("drawing"), "section-svg"), r.data.outline, { width: 300, height: 220 });
  if (nodes) drawNodes(drawn);
  if (p) {
    markPoint(drawn, p.centroid, "centroid", "C", "#1f6fb4");
    markPoint(drawn, p.shear_centre, "shear-centre", "S", "#c0262d");
  }
  const shown = ["area", "I1", "I2", "J", "Iw"];
  const point = (v) => `(${fmt(v[0])}, ${fmt(v[1])}) ${unit("length")}`;
  $("properties").textContent = `${r.data.plates} plates` + (p ? ": " + shown.filter((k) => typeof p[k] === "number")
    .map((k) => `${k} = ${fmt(p[k])} ${unit(k)}`).join(", ")
    + (p.centroid ? `; centroid C ${point(p.centroid)}` : "")
    + (p.shear_centre ? `, shear centre S ${point(p.shear_centre)}` : ", no shear centre of an open section (closed)") : "");
}

// A point of the section (the centroid, the shear centre) marked on its drawing.
function markPoint(drawn, xy, name, letter, colour) {
  if (!xy) return;
  const [x, y] = drawn.P(xy[0], xy[1]).split(",").map(Number);
  const g = el("g", { class: name, "data-x": xy[0], "data-y": xy[1] }, drawn.svg);
  el("circle", { cx: x, cy: y, r: 4, fill: "white", stroke: colour, "stroke-width": 2 }, g);
  el("line", { x1: x - 6, x2: x + 6, y1: y, y2: y, stroke: colour }, g);
  el("line", { x1: x, x2: x, y1: y - 6, y2: y + 6, stroke: colour }, g);
  text(g, x + 6, y + 12, letter, { fill: colour, "font-size": 11, "font-weight": "bold" });
}

// ------------------------------------------------------------------ the signature curve

function lengthsOf() {
  const from = value($("l-from")), to = value($("l-to")), n = value($("l-count"));
  const bad = (id, msg) => ({ error: msg, field: id });
  if (typeof from !== "number" || !(from > 0)) return bad("lengths", `from L = ${JSON.stringify(from)} must be a positive number`);
  if (typeof to !== "number" || !(to > from)) return bad("l-to", `to L = ${JSON.stringify(to)} must be a number above from L`);
  if (!Number.isInteger(n) || n < 2) return bad("l-count", `lengths = ${JSON.stringify(n)} must be a whole number of at least 2`);
  const out = [];
  for (let k = 0; k < n; k++) out.push(k === n - 1 ? to : from * Math.pow(to / from, k / (n - 1)));
  return { lengths: out };
}

async function analyse() {
  const t0 = performance.now();
  const box = $("message"), form = $("section-form");
  const L = lengthsOf();
  if (L.error) {
    // the page's own range fields: marked here, the rest by the studio
    const e = L.field === "lengths" ? $("l-from") : $(L.field);
    showError(box, { error: L.error, field: null }, form);
    e.classList.add("bad");
    e.parentElement.querySelector(".msg").textContent = L.error;
    return;
  }
  const section = sectionSpec();
  const modes = value($("mode-count"));
  $("analyse").disabled = true;
  $("timing").textContent = "analysing\u2026";
  const fy = value($("fy"));
  const r = await api("/api/signature", { section, lengths: L.lengths, modes, fy: typeof fy === "number" && fy > 0 ? fy : null });
  $("analyse").disabled = false;
  if (!r.ok) {
    showError(box, r.data, form);
    $("timing").textContent = "";
    return;
  }
  showOk(box, form);
  studio.curve = r.data;
  studio.curveSection = section;
  studio.curveModes = modes;
  drawCurve();
  const ms = performance.now() - t0;
  studio.timing = ms;
  $("timing").textContent = `${L.lengths.length} lengths \u00d7 ${modes} mode${modes > 1 ? "s" : ""} in ${ms.toFixed(0)} ms`;
  updateSnippet();
}

function labelColour(label) {
  return LABEL_COLOURS[label] || NO_LABEL;
}

function drawCurve() {
  const c = studio.curve;
  const svg = newSvg($("signature"), "signature-svg");
  const finite = c.critical_stress[0].filter((v) => v !== null);
  if (!finite.length) {
    text(svg, 10, 20, "no critical stress at any of these lengths");
    return;
  }
  const maxv = Math.max(...c.critical_stress.flat().filter((v) => v !== null));
  const inner = c.minima.filter((m) => m.index > 0 && m.index < c.lengths.length - 1).map((m) => m.value);
  const sorted = [...finite].sort((a, b) => a - b);
  const ref = inner.length ? Math.max(...inner) : sorted[Math.floor(sorted.length / 2)];
  const ymax = Math.min(maxv * 1.05, 2.5 * ref);
  const f = frame(svg, {
    width: 640, height: 360, xlog: true, xmin: c.lengths[0], xmax: c.lengths[c.lengths.length - 1],
    ymin: 0, ymax, xlabel: `half-wavelength (${unit("length")})`, ylabel: `critical stress (${unit("stress")})`,
  });
  // each mode a line, each segment coloured by the label of its points
  c.critical_stress.forEach((values, m) => {
    const labels = c.labels ? c.labels[m] : null;
    for (let k = 0; k + 1 < values.length; k++) {
      if (values[k] === null || values[k + 1] === null) continue;
      const same = !labels || labels[k] === labels[k + 1];
      el("line", {
        x1: f.X(c.lengths[k]), y1: f.Y(values[k]), x2: f.X(c.lengths[k + 1]), y2: f.Y(values[k + 1]),
        stroke: labelColour(labels && same ? labels[k] : null), "stroke-width": m ? 1.2 : 2,
        "stroke-dasharray": MODE_DASH[m % MODE_DASH.length],
      }, f.plot);
    }
    values.forEach((v, k) => {
      if (v === null) return;
      el("circle", { cx: f.X(c.lengths[k]), cy: f.Y(v), r: m ? 1.6 : 2.4, fill: labelColour(labels ? labels[k] : null) }, f.plot);
    });
  });
  // the points to click (the lowest mode)
  const hits = el("g", { fill: "transparent" }, svg);
  c.critical_stress[0].forEach((v, k) => {
    if (v === null || v > ymax) return;
    const h = el("circle", { cx: f.X(c.lengths[k]), cy: f.Y(v), r: 7, class: "pt", "data-index": k, "data-length": c.lengths[k], style: "cursor:pointer" }, hits);
    h.addEventListener("click", () => pick(k));
    el("title", {}, h).textContent = `L = ${fmt(c.lengths[k])}: ${fmt(v)}${c.labels ? ` (${c.labels[0][k]})` : ""}`;
  });
  // the minima
  for (const m of c.minima) {
    const x = f.X(m.length), y = f.Y(m.value);
    el("circle", { cx: x, cy: y, r: 6, fill: "none", stroke: "black", "stroke-width": 1.5, class: "minimum",
      "data-value": String(m.value), "data-length": String(m.length), "data-label": m.label || "" }, svg);
    const anchor = x > f.W - f.m.r - 50 ? "end" : (x < f.m.l + 50 ? "start" : "middle");
    const ratio = m.ratio !== undefined ? `, ${c.ratio_name} ${fmt(m.ratio, 3)}` : "";
    text(svg, x, y - 10, `${m.label ? m.label + " " : ""}${fmt(m.value)}${ratio}`, { "text-anchor": anchor, "font-size": 10 });
  }
  // legend
  const used = c.labels ? [...new Set(c.labels.flat())] : [];
  let lx = f.m.l + 8;
  for (const label of used.filter((l) => l)) {
    el("rect", { x: lx, y: f.m.t + 6, width: 12, height: 4, fill: labelColour(label) }, svg);
    lx += 16 + text(svg, lx + 16, f.m.t + 11, label).getComputedTextLength() + 12;
  }
  $("minima").textContent = c.minima.length
    ? "minima: " + c.minima.map((m) => `${m.label ? m.label + " " : ""}${fmt(m.value)} ${unit("stress")} at ${fmt(m.length)} ${unit("length")}`
      + (m.ratio !== undefined ? ` (${c.ratio_name} = ${fmt(m.ratio, 3)})` : "")).join("; ")
    : "no minimum within these lengths (the curve falls or rises throughout: widen them)";
  if (!c.labels) $("minima").textContent += " (modes not classified: this build of the module has no classify)";
}

// ------------------------------------------------------------------ modes

async function pick(k) {
  const c = studio.curve;
  const length = c.lengths[k];
  studio.picked = k;
  document.querySelectorAll("#signature .pt").forEach((p) => p.setAttribute("stroke", Number(p.dataset.index) === k ? "black" : "none"));
  $("mode-title").textContent = `at L = ${fmt(length)} \u2026`;
  const r = await api("/api/buckle", { section: studio.curveSection, length, modes: studio.curveModes });
  const holder = $("modes");
  if (!r.ok) {
    holder.innerHTML = "";
    const p = document.createElement("p");
    p.className = "message";
    p.textContent = r.data.error;
    holder.appendChild(p);
    return;
  }
  drawModes(r.data);
}

function drawModes(b) {
  const holder = $("modes");
  holder.innerHTML = "";
  $("mode-title").textContent = `at L = ${fmt(b.length)} ${unit("length")}`;
  if (b.status !== 0 || !b.drawing) {
    const p = document.createElement("p");
    p.className = "message";
    p.textContent = b.stop || "no buckling mode at this length";
    holder.appendChild(p);
    return;
  }
  const shapes = b.modes_drawing || [b.drawing];
  const stresses = b.critical_stresses || [b.critical_stress];
  const fractions = b.fractions ? ` (${Object.entries(b.fractions).map(([k, v]) => `${k} ${(100 * v).toFixed(0)} %`).join(", ")})` : "";
  const labels = b.labels || [b.label];
  shapes.forEach((drawing, m) => {
    const fig = document.createElement("div");
    fig.className = "mode";
    holder.appendChild(fig);
    if (!drawing) {
      const cap = document.createElement("p");
      cap.className = "small mode-caption";
      cap.textContent = `mode ${m + 1}: critical stress ${fmt(stresses[m])} ${unit("stress")}; its shape was not found (a repeated root, or one the search within its window missed)`;
      fig.appendChild(cap);
      return;
    }
    const svg = newSvg(fig, m === 0 ? "mode-svg" : `mode-svg-${m}`);
    const xs = drawing.flatMap((p) => p.x), ys = drawing.flatMap((p) => p.y);
    const extent = Math.max(Math.max(...xs) - Math.min(...xs), Math.max(...ys) - Math.min(...ys));
    const umax = Math.max(...drawing.flatMap((p) => p.ux.map((u, i) => Math.hypot(u, p.uy[i]))));
    const k = umax > 0 ? 0.12 * extent / umax : 1;
    const lines = drawing.map((p) => ({ x: p.x, y: p.y, attrs: { stroke: "#aaa", "stroke-width": 3 } }))
      .concat(drawing.map((p) => ({ x: p.x.map((x, i) => x + k * p.ux[i]), y: p.y.map((y, i) => y + k * p.uy[i]), attrs: { stroke: "#c0262d", "stroke-width": 2 } })));
    drawShapes(svg, lines, { width: 300, height: 220 });
    const cap = document.createElement("p");
    cap.className = "small mode-caption";
    const label = labels[m] ? `, ${labels[m]}${m === 0 ? fractions : ""}` : "";
    cap.textContent = `mode ${m + 1}: critical stress ${fmt(stresses[m])} ${unit("stress")}, ${b.half_waves} half-wave${b.half_waves === 1 ? "" : "s"}${label}; drawn \u00d7 ${fmt(k, 3)}`;
    fig.appendChild(cap);
  });
}

// ------------------------------------------------------------------ design strength

async function designStrength() {
  const box = $("dsm-message"), root = document.querySelector(".dsm");
  const r = await api("/api/dsm", { section: sectionSpec(), length: value($("member-length")), fy: value($("fy")), kind: $("dsm-kind").value });
  $("dsm-table").innerHTML = "";
  studio.dsm = null;
  if (!r.ok) {
    showError(box, r.data, document.body);
    return;
  }
  showOk(box, root);
  studio.dsm = r.data;
  showDesign(r.data);
}

function showDesign(d) {
  const table = $("dsm-table");
  table.innerHTML = "";
  const row = (name, value, units, note) => {
    const tr = table.insertRow();
    tr.insertCell().textContent = name;
    tr.insertCell().textContent = typeof value === "number" ? fmt(value, 5) : (value === null ? "\u2013" : String(value));
    tr.insertCell().textContent = value === null ? "" : units || "";
    tr.insertCell().textContent = note || "";
    return tr;
  };
  const force = "Py" in d ? "force" : "moment";
  for (const [k, v] of Object.entries(d)) {
    if (v === null || typeof v !== "object") row(k, v, k === "governs" ? "" : unit(k));
  }
  const yielding = "Py" in d ? "Py" : "My";
  for (const [k, v] of Object.entries(d.ratios || {})) row(k, v, "", "the buckling load against yield");
  if (d.beam) {
    const tr = row("global mode", d.beam.mode, "", `beam theory ${fmt(d.beam.value, 5)} ${unit(force)}; `
      + `${yielding[0]}cre / beam theory = ${fmt(d.beam.ratio, 4)}`);
    tr.id = "dsm-global";
  }
  for (const [k, v] of Object.entries(d.strengths || {})) {
    row(`${k} strength`, v.value, unit(force), `slenderness ${fmt(v.slenderness)}: ${v.branch}`);
  }
  for (const note of d.notes || []) row("note", "", "", note);
}

// ------------------------------------------------------------------ exports

function exportCsv() {
  const c = studio.curve;
  if (!c) return;
  const head = ["length"].concat(c.critical_stress.map((_, m) => `critical stress mode ${m + 1}`))
    .concat(c.labels ? c.labels.map((_, m) => `label mode ${m + 1}`) : []);
  const lines = [head.join(",")];
  c.lengths.forEach((L, k) => {
    const row = [L].concat(c.critical_stress.map((v) => (v[k] === null ? "" : v[k])))
      .concat(c.labels ? c.labels.map((l) => l[k] || "") : []);
    lines.push(row.join(","));
  });
  download("signature.csv", new Blob([lines.join("\n") + "\n"], { type: "text/csv" }));
}

function py(v) {
  if (typeof v === "number") return String(v);
  if (Array.isArray(v)) return `[${v.map(py).join(", ")}]`;
  if (v && typeof v === "object") return `{${Object.entries(v).map(([k, x]) => `${py(isNaN(Number(k)) ? k : Number(k))}: ${py(x)}`).join(", ")}}`;
  return JSON.stringify(v);
}

function updateSnippet() {
  if (!studio.kinds) return;
  const s = sectionSpec();
  const lines = ["import numpy as np", "import sekcja", ""];
  if (s.kind) {
    const args = Object.entries(s).filter(([k]) => k !== "kind").map(([k, v]) => `${k}=${py(v)}`).join(", ");
    lines.push(`s = sekcja.sections.${s.kind}(${args})`);
  } else {
    lines.push(`s = sekcja.Section.from_nodes(${py(s.nodes)}, ${py(s.plates)},`,
      `                              E=${py(s.E)}, nu=${py(s.nu)}, load=${py(s.load)}, edges=${py(s.edges)})`);
  }
  const L = lengthsOf();
  if (!L.error) {
    lines.push(`lengths = np.geomspace(${py(value($("l-from")))}, ${py(value($("l-to")))}, ${py(value($("l-count")))})  # the page's lengths, to rounding`,
      "curve = sekcja.signature(s, lengths).values  # the stress (the strain of a laminate)",
      "k = int(np.nanargmin(curve))",
      'print(f"lowest: {curve[k]:.6g} at L = {lengths[k]:.6g}")');
  }
  if (studio.picked !== null && studio.curve) {
    lines.push(`r = sekcja.buckle(s, length=${py(studio.curve.lengths[studio.picked])})`,
      "print(r.critical_stress, r.half_waves)");
  }
  lines.push(`# design strength: sekcja.dsm.${$("dsm-kind").value}(s, ${py(value($("member-length")))}, ${py(value($("fy")))})`);
  $("snippet").textContent = lines.join("\n") + "\n";
}

// ------------------------------------------------------------------ the box tab

const DECK = ["A", "B", "L", "H", "E", "NI", "SIGY"];

async function analyseBox() {
  const body = Object.fromEntries(DECK.map((k) => [k, value($(`box-${k}`))]));
  const box = $("box-message"), form = $("box-form");
  $("analyse-box").disabled = true;
  const r = await api("/api/deck", body);
  $("analyse-box").disabled = false;
  const link = $("wysk");
  if (!r.ok) {
    showError(box, r.data, form);
    link.hidden = true;
    return;
  }
  showOk(box, form);
  studio.box = r.data;
  showBox(r.data);
}

function showBox(d) {
  const link = $("wysk");
  const ls = d.limit_state || {};
  const rows = [
    ["status", d.status === 0 ? "complete" : `stopped: ${d.stop}`],
    [`critical stress (${unit("stress")})`, d.critical_stress],
    ["half-waves", d.half_waves],
    ["critical moment Mkr", d.Mkr],
    ["yield moment My", d.My],
    ["limit state M/Mkr", ls.moment_ratio],
    ["limit state \u0394/\u0394kr", ls.shortening_ratio],
    ["limit state amplitude X", ls.amplitude],
    [`limit state stress (${unit("stress")})`, ls.stress],
    [`member critical stress (${unit("stress")})`, d.member.critical_stress],
    ["member half-waves", d.member.half_waves],
  ];
  const table = $("box-values");
  table.innerHTML = "";
  for (const [k, v] of rows) {
    const tr = table.insertRow();
    tr.insertCell().textContent = k;
    tr.insertCell().textContent = typeof v === "number" ? fmt(v, 6) : (v === null || v === undefined ? "\u2013" : String(v));
  }
  $("box-note").textContent = d.member.note || "One half-wave over L governs the member: the console writes no note.";
  drawPath(d);
  link.href = "data:text/plain;base64," + btoa(d.results);
  link.hidden = false;
  $("wysk-text").textContent = d.results;
}

function drawPath(d) {
  const svg = newSvg($("box-path"), "path-svg");
  const el0 = d.elastic_path, me = d.mechanism_path, ls = d.limit_state;
  if (!el0 || !ls) {
    text(svg, 10, 20, "no limit state: no equilibrium path");
    svg.setAttribute("width", 400);
    svg.setAttribute("height", 40);
    return;
  }
  const xs = [1].concat(el0.shortening_ratio, me ? me.shortening_ratio : []);
  const f = frame(svg, {
    width: 560, height: 360, xmin: 0, xmax: 1.05 * Math.max(...xs), ymin: 0,
    ymax: Math.max(1.25 * ls.moment_ratio, 1.5), xlabel: "end-shortening ratio \u0394/\u0394kr", ylabel: "moment ratio M/Mkr",
  });
  const line = (x, y, attrs) => el("polyline", Object.assign({ points: x.map((v, i) => `${f.X(v)},${f.Y(y[i])}`).join(" "), fill: "none" }, attrs), f.plot);
  line([0, 1], [0, 1], { stroke: "#777", "stroke-dasharray": "5 3", "stroke-width": 1.2 });
  line(el0.shortening_ratio, el0.moment_ratio, { stroke: "#1f6fb4", "stroke-width": 2 });
  if (me) line(me.shortening_ratio, me.moment_ratio, { stroke: "#c0262d", "stroke-width": 2 });
  el("circle", { cx: f.X(ls.shortening_ratio), cy: f.Y(ls.moment_ratio), r: 5, fill: "gold", stroke: "black" }, svg);
  text(svg, f.X(ls.shortening_ratio) + 8, f.Y(ls.moment_ratio) - 6, `limit state M/Mkr = ${fmt(ls.moment_ratio)}`);
  const legend = [["pre-buckling", "#777"], ["elastic post-buckling", "#1f6fb4"], ["plastic mechanism", "#c0262d"]];
  legend.forEach(([name, colour], i) => {
    el("rect", { x: f.W - 190, y: f.m.t + 10 + 14 * i, width: 14, height: 3, fill: colour }, svg);
    text(svg, f.W - 170, f.m.t + 14 + 14 * i, name);
  });
}

// ------------------------------------------------------------------ start

// The unit beside each field that has one, and the pictures and tables
// drawn again in the units chosen.
function showUnits() {
  document.querySelectorAll("[data-unit]").forEach((e) => {
    const u = e.dataset.unit === "degrees" ? "\u00b0" : unit(e.dataset.unit);
    e.textContent = u;
  });
  if (!studio.kinds) return;
  drawSection();
  if (studio.curve) drawCurve();
  if (studio.dsm) showDesign(studio.dsm);
  if (studio.box) showBox(studio.box);
}

function showTab(button) {
  document.querySelectorAll(".tab").forEach((b) => b.classList.toggle("active", b === button));
  document.querySelectorAll(".panel").forEach((p) => { p.hidden = p.id !== button.dataset.panel; });
}

async function start() {
  const response = await fetch("/api/kinds");
  const k = await response.json();
  studio.kinds = k.kinds;
  studio.edges = k.edges;
  studio.capabilities = k;
  $("version").textContent = `sekcja ${k.version}`;
  buildKindSelect();
  defaultNodes();
  buildDims();
  setUpExports();
  $("units").addEventListener("change", showUnits);
  // Enter in a field submits nothing (the page's script asks the studio)
  document.querySelectorAll("form").forEach((f) => f.addEventListener("submit", (e) => e.preventDefault()));
  showUnits();
  document.querySelectorAll(".tab").forEach((b) => b.addEventListener("click", () => showTab(b)));
  $("kind").addEventListener("change", () => { buildDims(); scheduleDraw(); });
  $("section-form").addEventListener("input", scheduleDraw);
  $("section-form").addEventListener("change", scheduleDraw);
  for (const [button, table, add] of [["add-node", "nodes-table", () => nodeRow("", "", "")], ["add-plate", "plates-table", () => plateRow("", "", "")]]) {
    $(button).addEventListener("click", () => { add(); numberRows(); scheduleDraw(); });
    $(table).addEventListener("click", (e) => {
      if (e.target.classList.contains("remove")) { e.target.closest("tr").remove(); numberRows(); scheduleDraw(); }
    });
  }
  $("analyse").addEventListener("click", analyse);
  $("dsm-run").addEventListener("click", designStrength);
  $("member-length").addEventListener("input", updateSnippet);
  $("dsm-kind").addEventListener("change", updateSnippet);
  $("analyse-box").addEventListener("click", analyseBox);
  $("export-csv").addEventListener("click", exportCsv);
  $("export-py").addEventListener("click", () => download("sekcja_analysis.py", new Blob([$("snippet").textContent], { type: "text/x-python" })));
  if (!k.dsm) $("dsm-message").textContent = "This build of the sekcja module has no design-strength method (sekcja.dsm).";
  await drawSection();
  updateSnippet();
  document.body.dataset.ready = "1";
}

start();
