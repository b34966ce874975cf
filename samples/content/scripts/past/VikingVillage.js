// VikingVillage, past period: the tournament. The level flag "tournaStart" is the number of
// champions beaten; each champion fights only when his turn has come, and a win pays gold. A hero
// come from the north cavern first buys the viking gear from Olaf, which enters him in the
// tournament; the snow king, beaten last, gives the sylve's tear, which carries the hero to the
// sylves' forest of the present.

// Olaf's gear: the price of the sword, the armour and the boots.
var GEAR = ["VikingSword", "VikingArmor", "VikingBoots"];
var GEAR_PRICE = 850;

function enter(who) {
	who.talk("Only those who wear viking gear fight in our tournament.");
	if( !who.ask("Buy the sword, the armour and the boots for 850 gold?") ) {
		who.talk("Come back when you are ready.");
		return;
	}
	if( global.gold < GEAR_PRICE ) {
		who.talk("You need more gold than that.");
		return;
	}
	global.gold = global.gold - GEAR_PRICE;
	for( id in GEAR )
		quickAddItem(id);
	setFlag("tournaStart", 0);
	who.talk("Now you look like one of us. Talk to me when you want to fight.");
}

// The snow king's prize: the tear, and the way to the sylves.
function prize(who) {
	quickAddItem("SylveTear");
	who.talk("Take the sylve's tear. It will carry you to their forest.");
	goto("SylvesForest", "start", "present");
}

function champion(who, n) {
	var beaten = getFlag("tournaStart");
	if( beaten == null )
		beaten = 0;
	if( beaten > n ) {
		who.talk("You beat me fair and square.");
		return;
	}
	if( beaten < n ) {
		who.talk("Beat the others first.");
		return;
	}
	if( !who.ask("Fight me at the gem board?") ) {
		who.talk("Come back when you are ready.");
		return;
	}
	if( who.quest(n) ) {
		setFlag("tournaStart", n + 1);
		global.gold = global.gold + 20 * (n + 1);
		who.talk("You won! Take this gold.");
		if( n == 9 )
			prize(who);
	} else
		who.talk("Ha! Try again.");
}

// Landed at the start, a tile below Olaf: the action key reaches only what stands against the
// hero, so he walks up to him first. Met later by a hero who came another way, the tile does nothing
// (and is armed again, as every handler that declines is).
var landed = false;

function init() {
	var a = getAnchor("start");
	landed = abs(hero.x - (a.x + 0.5)) < 0.05 && abs(hero.y - (a.y + 0.9)) < 0.05;
}

function on_arrival() {
	if( landed )
		hero.moveTo(hero.x, getAnchor("start").y + 0.5);
	else
		armAgain("arrival", on_arrival, this);
}

function act_viking0() {
	if( getFlag("tournaStart") == null )
		enter(this);
	else
		champion(this, 0);
}
function act_viking1() { champion(this, 1); }
function act_viking2() { champion(this, 2); }
function act_viking3() { champion(this, 3); }
function act_viking4() { champion(this, 4); }
function act_viking5() { champion(this, 5); }
function act_viking6() { champion(this, 6); }
function act_viking7() { champion(this, 7); }
function act_viking8() { champion(this, 8); }
function act_boss() { champion(this, 9); }
