// The waypoint map: the terrain's surface around a centre, as seen looking
// down from the centre's height, one hexagon per column coloured by its tile
// type and shaded by its height, with the waypoints of the global path graph
// on top. Parameters: center_pos ("q,r,z"; empty: the middle of all
// waypoints) and radius (1 to 150 columns; the server holds it there).
// Clicking a column centres the map on it at the same height.
"use strict";

(function () {
  var CANVAS_SIZE = 760;       // pixels, width and height
  var MAX_HEX_SIZE = 24;       // a hexagon's circumradius in pixels, at most
  var SQRT3 = Math.sqrt(3);
  var TOP_HEIGHT = 63;         // the highest tile of a column

  // Tile types with a colour of their own; others get one from their name.
  var TILE_COLOURS = {
    grass: [86, 150, 60], dirt: [130, 96, 60], stone: [128, 128, 128], stone_floor: [160, 156, 150],
    stone_wall: [90, 90, 96], stone_spike: [110, 104, 100], default_ocean: [30, 70, 150], water: [60, 110, 200],
    scaffolding: [200, 180, 120], tree: [40, 100, 40], pine_tree: [30, 80, 50], bush: [70, 130, 50],
    boulder: [105, 100, 95], stalagmite: [120, 110, 100], wooden_door_closed: [150, 100, 50],
    wooden_door_open: [180, 130, 70], ladder: [170, 120, 60], flowers: [190, 120, 170]
  };
  var STATE_NOTES = {
    open: "can be walked on (or nothing to stand on)",
    blocked: "walkable, but the tile above is in the way",
    hidden: "nothing drawn at the surface",
    outside: "off the terrain"
  };

  function tileColour(name) {
    if (TILE_COLOURS[name]) {
      return TILE_COLOURS[name];
    }
    var hash = 0;
    for (var i = 0; i < name.length; ++i) {
      hash = (hash * 31 + name.charCodeAt(i)) >>> 0;
    }
    // Muted colours, so that the waypoints stay the brightest marks.
    return [70 + hash % 120, 70 + (hash >>> 8) % 120, 70 + (hash >>> 16) % 120];
  }

  // Lower ground darker: from 55% at height 0 to full colour at the top.
  function cellColour(cell) {
    if (cell.s === "outside") {
      return "rgb(0,0,0)";
    }
    if (cell.s === "hidden") {
      return "rgb(40,40,48)";
    }
    var base = tileColour(cell.t);
    var shade = 0.55 + 0.45 * Math.max(0, Math.min(TOP_HEIGHT, cell.h)) / TOP_HEIGHT;
    return "rgb(" + base.map(function (c) { return Math.round(c * shade); }).join(",") + ")";
  }

  // Columns are flat-topped hexagons laid out as the game draws them, with
  // the r axis pointing up the screen.
  function layout(view) {
    var radius = view.radius;
    var size = Math.min(MAX_HEX_SIZE, (CANVAS_SIZE / 2 - 4) / (1.5 * radius + 1));
    return {
      size: size,
      centerQ: view.q,
      centerR: view.r,
      toPixel: function (q, r) {
        var dq = q - view.q;
        var dr = r - view.r;
        return [CANVAS_SIZE / 2 + size * 1.5 * dq, CANVAS_SIZE / 2 - size * SQRT3 * (dr + dq / 2)];
      },
      // The column under a pixel: fractional axial coordinates, rounded in cube space.
      fromPixel: function (x, y) {
        var fq = (x - CANVAS_SIZE / 2) / (1.5 * size);
        var fr = -(y - CANVAS_SIZE / 2) / (SQRT3 * size) - fq / 2;
        var fs = -fq - fr;
        var q = Math.round(fq), r = Math.round(fr), s = Math.round(fs);
        var dq = Math.abs(q - fq), dr = Math.abs(r - fr), ds = Math.abs(s - fs);
        if (dq > dr && dq > ds) {
          q = -r - s;
        } else if (dr > ds) {
          r = -q - s;
        }
        return [q + view.q, r + view.r];
      }
    };
  }

  function hexagonPath(context, x, y, size) {
    context.beginPath();
    for (var corner = 0; corner < 6; ++corner) {
      var angle = Math.PI / 3 * corner;
      var px = x + size * Math.cos(angle);
      var py = y + size * Math.sin(angle);
      if (corner === 0) {
        context.moveTo(px, py);
      } else {
        context.lineTo(px, py);
      }
    }
    context.closePath();
  }

  // How many different colours the canvas shows, from a grid of samples:
  // the page's own check that something was drawn.
  function countColours(context) {
    var pixels = context.getImageData(0, 0, CANVAS_SIZE, CANVAS_SIZE).data;
    var seen = {};
    var count = 0;
    for (var y = 0; y < CANVAS_SIZE; y += 4) {
      for (var x = 0; x < CANVAS_SIZE; x += 4) {
        var i = (y * CANVAS_SIZE + x) * 4;
        var key = pixels[i] + "," + pixels[i + 1] + "," + pixels[i + 2];
        if (!seen[key]) {
          seen[key] = true;
          ++count;
        }
      }
    }
    return count;
  }

  function draw(canvas, view, cells, waypoints) {
    var context = canvas.getContext("2d");
    var grid = layout(view);
    context.fillStyle = "rgb(255,255,255)";
    context.fillRect(0, 0, CANVAS_SIZE, CANVAS_SIZE);
    cells.forEach(function (cell) {
      var at = grid.toPixel(cell.q, cell.r);
      hexagonPath(context, at[0], at[1], grid.size);
      context.fillStyle = cellColour(cell);
      context.fill();
      if (cell.s === "blocked" && grid.size >= 3) {
        context.strokeStyle = "rgb(170,30,30)";
        context.lineWidth = 1;
        context.stroke();
      }
    });
    // The centre column.
    var middle = grid.toPixel(view.q, view.r);
    hexagonPath(context, middle[0], middle[1], grid.size);
    context.strokeStyle = "rgb(255,255,255)";
    context.lineWidth = 2;
    context.stroke();
    waypoints.forEach(function (waypoint) {
      var at = grid.toPixel(waypoint.q, waypoint.r);
      context.beginPath();
      context.arc(at[0], at[1], Math.max(2.5, grid.size * 0.45), 0, 2 * Math.PI);
      context.fillStyle = "rgb(255,215,0)";
      context.fill();
      context.strokeStyle = "rgb(0,0,0)";
      context.lineWidth = 1;
      context.stroke();
    });
    return grid;
  }

  function legend(cells) {
    var node = document.createElement("div");
    var seen = {};
    cells.forEach(function (cell) {
      if (cell.s !== "outside" && cell.s !== "hidden") {
        seen[cell.t] = (seen[cell.t] || 0) + 1;
      }
    });
    var rows = Object.keys(seen).sort().map(function (name) {
      return { name: name, count: seen[name] };
    });
    node.appendChild(QuillmarshPage.table(["colour", "tile", "columns"], rows, function (row, column) {
      if (column === "colour") {
        var swatch = document.createElement("span");
        swatch.textContent = "\u00a0\u00a0\u00a0\u00a0";
        var c = tileColour(row.name);
        swatch.style.background = "rgb(" + c.join(",") + ")";
        return swatch;
      }
      return column === "tile" ? row.name : String(row.count);
    }));
    var note = document.createElement("p");
    note.className = "note";
    note.textContent = "Yellow dots: waypoints. White outline: the centre. Red outline: blocked. " +
      "Black: off the terrain. Lower ground is drawn darker.";
    node.appendChild(note);
    return node;
  }

  function show(content, parameters, data) {
    var viewRecord = data.view && data.view[0];
    if (!viewRecord) {
      QuillmarshPage.setStatus("The answer holds no view record.");
      return;
    }
    var view = {
      q: Number(viewRecord.center_q), r: Number(viewRecord.center_r), h: Number(viewRecord.center_h),
      radius: Number(viewRecord.radius)
    };
    var cells = (data.map || []).map(function (cell) {
      return { q: Number(cell.q), r: Number(cell.r), h: Number(cell.h), t: cell.t, s: cell.s };
    });
    var waypoints = (data.waypoints || []).map(function (w) {
      return { q: Number(w.q), r: Number(w.r), h: Number(w.h) };
    });
    var byColumn = {};
    cells.forEach(function (cell) {
      byColumn[cell.q + "," + cell.r] = cell;
    });

    var canvas = document.createElement("canvas");
    canvas.id = "minimap";
    canvas.width = CANVAS_SIZE;
    canvas.height = CANVAS_SIZE;
    canvas.style.border = "1px solid #ccc";
    canvas.style.cursor = "crosshair";
    var hover = document.createElement("div");
    hover.className = "note";
    hover.textContent = "Point at a column to read it; click to centre on it.";
    content.appendChild(canvas);
    content.appendChild(hover);
    var grid = draw(canvas, view, cells, waypoints);
    content.appendChild(legend(cells));

    var columnAt = function (event) {
      var box = canvas.getBoundingClientRect();
      var column = grid.fromPixel((event.clientX - box.left) * CANVAS_SIZE / box.width,
                                  (event.clientY - box.top) * CANVAS_SIZE / box.height);
      return byColumn[column[0] + "," + column[1]];
    };
    canvas.addEventListener("mousemove", function (event) {
      var cell = columnAt(event);
      hover.textContent = cell
        ? "(" + cell.q + "," + cell.r + ") height " + cell.h + ", " + cell.t + ", " + cell.s + ": " +
          STATE_NOTES[cell.s]
        : "";
    });
    canvas.addEventListener("click", function (event) {
      var cell = columnAt(event);
      if (cell) {
        var next = new URLSearchParams();
        next.set("center_pos", cell.q + "," + cell.r + "," + view.h);
        next.set("radius", String(view.radius));
        window.location.search = next.toString();
      }
    });

    var colours = countColours(canvas.getContext("2d"));
    canvas.setAttribute("data-colours", String(colours));
    QuillmarshPage.setStatus("Centre (" + view.q + "," + view.r + "," + view.h + "), radius " + view.radius +
      ": " + cells.length + " columns, " + waypoints.length + " of " + viewRecord.num_waypoints +
      " waypoints shown" + (parameters.get("center_pos") ? "." : " (centred on the waypoints' middle)."));
  }

  var content = QuillmarshPage.build();
  var shown = new URLSearchParams(window.location.search);
  QuillmarshPage.showParameters(shown, ["center_pos", "radius"]);
  var request = new URLSearchParams();
  request.set("type", "minimap");
  var center = QuillmarshPage.positionParameter(shown.get("center_pos"));
  if (center) {
    request.set("center_pos", center);
  } else if (shown.get("center_pos")) {
    QuillmarshPage.setStatus("center_pos must be three numbers q,r,z.");
    return;
  }
  if (shown.get("radius")) {
    request.set("radius", shown.get("radius"));
  }
  QuillmarshPage.fetchView(request)
    .then(function (data) {
      if (data === null) {
        QuillmarshPage.setStatus("No data (bad center_pos or radius).");
        return;
      }
      show(content, shown, data);
    })
    .catch(function (error) {
      QuillmarshPage.setStatus("Request failed: " + error);
    });
})();
