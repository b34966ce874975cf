// The shoot-em-up replayed ("reboss" set): the three bosses one after another, each with doubled
// life, faster entries and their full loot. The last one's death takes the hero to the brawler's
// rematch in the present.

function boss(kind) {
	nextWave(0);
	var b = null;
	if( kind == 0 ) b = new SVedidBoss(24, -8, getOZ() + 6);
	if( kind == 1 ) b = new SPumpkinBoss(24, -8, getOZ() + 6);
	// The Zozodevov bobs about the height it is made at: the craft's flight height.
	if( kind == 2 ) b = new SZozodevovBoss(24, -8);
	b.special("move", [[24, -8], [30, -2], [24, getOY() + 4], 0.5, true]);
	waitCleared();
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
	boss(0);
	setFlag("boss0");
	nextShootPart();
	boss(1);
	setFlag("boss1");
	boss(2);
	setFlag("bossDead");
	setFlag("RebossDD.reboss");
	goto("RebossDD", "Start", "present");
}
