// Shows one JSON view of the debug web server as a collapsible tree: one
// branch per list, one per record, each record's fields in a small table.
// The page's own query string (type and the view's parameters) is handed to
// getInfo unchanged; a page may set DEFAULT_INFO_TYPE for a missing type.
// The view pages hold only their head and load this script deferred: it
// gives all of them the same look and builds the same body.
"use strict";

(function () {
  var LINK_PREFIX = "__link__";
  var NAME_MARK = "__name__";
  // Past this many records a list starts closed, so big views stay quick to read.
  var OPEN_LIST_LIMIT = 100;

  var PAGE_STYLE = [
    "body { font-family: sans-serif; font-size: 14px; margin: 1em; }",
    "#parameters input { width: 10em; margin-right: 1em; }",
    "#status { color: #555; margin: 0.5em 0; }",
    "details { margin-left: 1.2em; }",
    "details.list { margin-left: 0; margin-top: 0.4em; }",
    "details.list > summary { font-weight: bold; }",
    "summary { cursor: pointer; }",
    "summary .count { color: #777; font-weight: normal; }",
    "table.record { border-collapse: collapse; margin: 0.2em 0 0.4em 1.2em; }",
    "table.record td { border: 1px solid #ccc; padding: 1px 6px; vertical-align: top; white-space: pre-wrap; }",
    "table.record td.field { color: #555; }",
    "pre.raw { white-space: pre-wrap; border: 1px solid #ccc; padding: 0.5em; }"
  ].join("\n");

  // The look, a link home, the parameter form, the status line and the tree.
  function buildPage() {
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
    var tree = document.createElement("div");
    tree.id = "tree";
    [home, form, status, tree].forEach(function (node) {
      document.body.appendChild(node);
    });
  }

  function currentParameters() {
    var parameters = new URLSearchParams(window.location.search);
    if (!parameters.get("type") && typeof DEFAULT_INFO_TYPE === "string") {
      parameters.set("type", DEFAULT_INFO_TYPE);
    }
    return parameters;
  }

  // A link value is "__link__" target "__name__" label; anything else is text.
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

  function plainText(value) {
    if (value.indexOf(LINK_PREFIX) === 0 && value.indexOf(NAME_MARK) >= 0) {
      return value.substring(value.indexOf(NAME_MARK) + NAME_MARK.length);
    }
    return value;
  }

  // A field name without its ordering number: "02_current" reads "current".
  function shortName(field) {
    return field.replace(/^[0-9]+_/, "");
  }

  // The one-line summary of a record, so a closed record still reads whole:
  // "id: 201" for a label-value row, else "health: current=10, max=10, ...".
  function recordSummary(index, record) {
    var fields = Object.keys(record).filter(function (field) { return field !== "00_"; });
    var text = "#" + index + "  ";
    if (fields.length === 0) {
      return text + "(no fields)";
    }
    text += plainText(record[fields[0]]) + ":";
    if (fields.length === 2) {
      return text + " ";
    }
    var parts = fields.slice(1, 7).map(function (field) {
      return shortName(field) + "=" + plainText(record[field]);
    });
    return text + " " + parts.join(", ") + (fields.length > 7 ? ", ..." : "");
  }

  function recordNode(index, record) {
    var node = document.createElement("details");
    node.className = "record";
    var summary = document.createElement("summary");
    summary.textContent = recordSummary(index, record);
    var fields = Object.keys(record).filter(function (field) { return field !== "00_"; });
    if (fields.length === 2) {
      // A label-value row: the value, a link included, stands in the summary.
      summary.appendChild(valueNode(String(record[fields[1]])));
    }
    node.appendChild(summary);
    var table = document.createElement("table");
    table.className = "record";
    Object.keys(record).forEach(function (field) {
      var row = table.insertRow();
      var name = row.insertCell();
      name.className = "field";
      name.textContent = field;
      var value = row.insertCell();
      value.className = "value";
      value.appendChild(valueNode(String(record[field])));
    });
    node.appendChild(table);
    return node;
  }

  function listNode(name, records) {
    var node = document.createElement("details");
    node.className = "list";
    node.open = records.length <= OPEN_LIST_LIMIT;
    var summary = document.createElement("summary");
    summary.appendChild(document.createTextNode(name + " "));
    var count = document.createElement("span");
    count.className = "count";
    count.textContent = "(" + records.length + ")";
    summary.appendChild(count);
    node.appendChild(summary);
    records.forEach(function (record, index) {
      node.appendChild(recordNode(index, record));
    });
    return node;
  }

  function showParameters(parameters) {
    var form = document.getElementById("parameters");
    parameters.forEach(function (value, name) {
      var label = document.createElement("label");
      label.textContent = name + " ";
      var input = document.createElement("input");
      input.name = name;
      input.value = value;
      label.appendChild(input);
      form.appendChild(label);
    });
    var button = document.createElement("button");
    button.type = "submit";
    button.textContent = "Show";
    form.appendChild(button);
  }

  function showTree(text) {
    var status = document.getElementById("status");
    var tree = document.getElementById("tree");
    if (text === "") {
      status.textContent = "No data (unknown view or bad parameters).";
      return;
    }
    var data;
    try {
      data = JSON.parse(text);
    } catch (error) {
      // Values are not escaped beyond line feeds, so a quote in a value
      // leaves text that is no JSON: show it as it came.
      status.textContent = "The answer is not valid JSON; shown as text.";
      var raw = document.createElement("pre");
      raw.className = "raw";
      raw.textContent = text;
      tree.appendChild(raw);
      return;
    }
    var lists = Object.keys(data);
    status.textContent = lists.length === 0 ? "Empty view." : "";
    lists.forEach(function (name) {
      tree.appendChild(listNode(name, data[name]));
    });
  }

  buildPage();
  var parameters = currentParameters();
  document.title = "Quillmarsh: " + (parameters.get("type") || "view");
  showParameters(parameters);
  fetch("getInfo?" + parameters.toString())
    .then(function (response) { return response.text(); })
    .then(showTree)
    .catch(function (error) {
      document.getElementById("status").textContent = "Request failed: " + error;
    });
})();
