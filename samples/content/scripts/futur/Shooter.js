// The shoot-em-up: the level scrolls on its own while rows of each monster fly in and sway across
// the band; once every row is cleared the next part of the map scrolls in and the Vedid boss
// comes. Its death ends the flight at the pyramid.

// A monster flies from above the screen to its place in the newest row.
function fly(m, i, n) {
	var x = getMinX() + 1 + (getMaxX() - getMinX() - 2) * (i + 0.5) / n;
	var side = i % 2 == 0 ? 4 : -4;
	m.special("move", [[x, -6], [x + side, getOY() - 3], [x, getOY()], 1]);
}

function row(kind, n) {
	// A row has room for a few monsters side by side; any other count is a mistake of the caller.
	if( !(n >= 1 && n <= 8) )
		throw "row(" + kind + ", " + n + "): a row holds 1 to 8 monsters";
	nextWave(0.2);
	for( i in 0...n ) {
		var x = getMinX() + 1 + (getMaxX() - getMinX() - 2) * (i + 0.5) / n;
		var m = null;
		if( kind == 0 ) m = new SVovuz(x, -6, getOZ() + 6);
		if( kind == 1 ) m = new SZozodevov(x, -6, getOZ() + 6);
		if( kind == 2 ) m = new SVedid(x, -6, getOZ() + 6);
		if( kind == 3 ) m = new SPumpkin(x, -6, getOZ() + 6);
		fly(m, i, n);
	}
}

var started = false;

function init() {
	scrollSpeed(0.3);
}

// The flight, once the hero is in the air over the start: the event hands the craft back at once
// while the waves and the boss go on.
function on_flight() {
	if( started )
		return;
	started = true;
	setFlag("started");
	async(flight());
}

function flight() {
	row(0, 4);
	row(1, 4);
	row(2, 4);
	row(3, 4);
	waitCleared();
	row(1, 6);
	row(0, 6);
	row(3, 6);
	row(2, 6);
	waitCleared();
	row(2, 8);
	row(3, 8);
	row(0, 8);
	row(1, 8);
	waitCleared();
	row(3, 8);
	row(2, 8);
	row(1, 8);
	row(0, 8);
	waitCleared();
	setFlag("wavesCleared");
	nextShootPart();
	setFlag("secondPart");
	nextWave(0);
	var boss = new SVedidBoss(24, -8, getOZ() + 6);
	boss.special("move", [[24, -8], [30, -2], [24, getOY() + 4], 0.5, true]);
	waitCleared();
	setFlag("bossDead");
	// The flight ends at the pyramid, where the prophet waits.
	goto("Pyramid", "start");
	// The flight's script goes on in the new level: the hero is handed back.
	hero.lock = false;
}
