// What every debug page shares: the look, the link home, the parameter form
// (one field per parameter, submitted as the page's own query string), the
// status line, link values ("__link__" target "__name__" label) and the
// request for a JSON view. Every page loads this script first, deferred, in
// the same head; its own script then fills the page.
"use strict";

var QuillmarshPage = (function () {
  var LINK_PREFIX = "__link__";
  var NAME_MARK = "__name__";

  var PAGE_STYLE = [
    "body { font-family: sans-serif; font-size: 14px; margin: 1em; }",
    "#parameters input { width: 10em; margin-right: 1em; }",
    "#status { color: #555; margin: 0.5em 0; }",
    "h2 { font-size: 15px; margin: 1em 0 0.3em 0; }",
    "details { margin-left: 1.2em; }",
    "details.list { margin-left: 0; margin-top: 0.4em; }",
    "details.list > summary { font-weight: bold; }",
    "summary { cursor: pointer; }",
    "summary .count { color: #777; font-weight: normal; }",
    "table.record { border-collapse: collapse; margin: 0.2em 0 0.4em 1.2em; }",
    "table.record td, table.record th { border: 1px solid #ccc; padding: 1px 6px; vertical-align: top; " +
      "white-space: pre-wrap; }",
    "table.record th { color: #555; font-weight: normal; text-align: left; }",
    "table.record td.field { color: #555; }",
    "pre.raw { white-space: pre-wrap; border: 1px solid #ccc; padding: 0.5em; }",
    ".note { color: #777; }"
  ].join("\n");

  // The look, a link home, the parameter form and the status line; returns
  // the element the page's own content goes into.
  function build() {
    var style = document.createElement("style");
    style.textContent = PAGE_STYLE;
    document.head.appendChild(style);
    var home = document.createElement("div");
    var link = document.createElement("a");
    link.href = "index.html";
    link.textContent = "Quillmarsh";
    home.appendChild(link);
    var form = document.createElement("form");
    form.id = "parameters";
    var status = document.createElement("div");
    status.id = "status";
    status.textContent = "Loading...";
    var content = document.createElement("div");
    content.id = "content";
    [home, form, status, content].forEach(function (node) {
      document.body.appendChild(node);
    });
    return content;
  }

  // One labelled field per name, filled from the parameters, and a button.
  function showParameters(parameters, names) {
    var form = document.getElementById("parameters");
    (names || Array.from(parameters.keys())).forEach(function (name) {
      var label = document.createElement("label");
      label.textContent = name + " ";
      var input = document.createElement("input");
      input.name = name;
      input.value = parameters.get(name) || "";
      label.appendChild(input);
      form.appendChild(label);
    });
    var button = document.createElement("button");
    button.type = "submit";
    button.textContent = "Show";
    form.appendChild(button);
  }

  function setStatus(text) {
    document.getElementById("status").textContent = text;
  }

  // A link value becomes a link within the page set, anything else text.
  function valueNode(value) {
    if (value.indexOf(LINK_PREFIX) === 0) {
      var rest = value.substring(LINK_PREFIX.length);
      var mark = rest.indexOf(NAME_MARK);
      if (mark >= 0) {
        var target = rest.substring(0, mark);
        var link = document.createElement("a");
        link.textContent = rest.substring(mark + NAME_MARK.length);
        // Only addresses within the page set: no scheme, so no script links.
        if (!/^[a-z][a-z0-9+.-]*:/i.test(target) && target.indexOf("//") !== 0) {
          link.href = target;
        }
        return link;
      }
    }
    return document.createTextNode(value);
  }

  // The label of a link value, or the value itself.
  function plainText(value) {
    if (value.indexOf(LINK_PREFIX) === 0 && value.indexOf(NAME_MARK) >= 0) {
      return value.substring(value.indexOf(NAME_MARK) + NAME_MARK.length);
    }
    return value;
  }

  // The text of a view; an empty text means an unknown view or bad parameters.
  function fetchText(parameters) {
    return fetch("getInfo?" + parameters.toString()).then(function (response) {
      return response.text();
    });
  }

  // The parsed view, null for an empty answer; a text that is no JSON (a
  // value holding a quote) rejects.
  function fetchView(parameters) {
    return fetchText(parameters).then(function (text) {
      return text === "" ? null : JSON.parse(text);
    });
  }

  // A table with a header row and one row per record, the cells made by
  // cell(record, column) (a text or a node).
  function table(columns, records, cell) {
    var node = document.createElement("table");
    node.className = "record";
    var head = node.insertRow();
    columns.forEach(function (column) {
      var th = document.createElement("th");
      th.textContent = column;
      head.appendChild(th);
    });
    records.forEach(function (record) {
      var row = node.insertRow();
      columns.forEach(function (column) {
        var value = cell(record, column);
        var td = row.insertCell();
        td.appendChild(typeof value === "string" ? valueNode(value) : value);
      });
    });
    return node;
  }

  // "(3,4,2)" or " 3, 4, 2" as the "q,r,z" form the views read; "" otherwise.
  function positionParameter(text) {
    var match = /^\s*\(?\s*(-?\d+)\s*,\s*(-?\d+)\s*,\s*(-?\d+)\s*\)?\s*$/.exec(text || "");
    return match ? match[1] + "," + match[2] + "," + match[3] : "";
  }

  return {
    build: build,
    showParameters: showParameters,
    setStatus: setStatus,
    valueNode: valueNode,
    plainText: plainText,
    fetchText: fetchText,
    fetchView: fetchView,
    table: table,
    positionParameter: positionParameter
  };
})();
