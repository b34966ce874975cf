// The laboratory in the present: the robots stand guard until the party steps into the hall, then
// the laboratory battle starts over two electric plates. The west end has its lights out: a
// battle started there is fought in the dark, where the party's blows miss.

var started = false;

// The party stands in the hall: the level places only the characters outside the party.
function init() {
	for( r in [soldier, soldier2, spider, tank, turret, brain] )
		r.lock = true;
	if( hasTeam("Deza") )
		new Deza(8.5, 9.9);
	if( hasTeam("Vadid") )
		new Vadid(10.5, 9.9);
	if( hasTeam("Rariza") )
		new Rariza(12.5, 9.9);
}

function fight(light) {
	if( started || hasFlag("won") )
		return;
	started = true;
	// The hero takes his place at the east end of the party's row, by the carpet: walked in from
	// the door, he stood under Vadid, their figures one over the other; from the dark west end, he
	// stood alone by the wall, far from the party and from where his blows bring him back.
	hero.x = 14.5;
	hero.y = 9.9;
	// The characters the hall holds who are not of the party stand aside: the battle's row is the
	// party the panel lists.
	if( !hasTeam("Deza") )
		deza.remove();
	if( !hasTeam("Vadid") )
		vadid.remove();
	if( !hasTeam("Rariza") )
		rariza.remove();
	startElectric([{x: 1, y: 6}, {x: 14, y: 6}]);
	global.data.light = light;
	// Without its lights the hall goes dark at once, and takes its own colours back after the battle.
	if( !light )
		ambient("laboDark", 0.3);
	startLaboMode([soldier, soldier2, spider, tank, turret, brain], false);
	if( !light )
		ambient(null, 1);
	setFlag("won");
}

function on_battle() {
	fight(true);
}

function on_darkBattle() {
	fight(false);
}

// The battle won, the laboratory's machine wakes: the second act begins in the futur, at the
// weapons' hearth.
function on_machine() {
	if( hasHeroFlag("act2") )
		return;
	if( !hasFlag("won") ) {
		armAgain("machine", on_machine, this);
		return;
	}
	hero.talk("The machine is humming... it pulls me in!");
	setHeroFlag("act2");
	goto("WeaponHearth", "start", "futur");
}
