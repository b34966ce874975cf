// MagiMachines, antik period: the workshop yard where a new game begins.

function init() {
	if( !hasFlag("yardVisited") )
		setFlag("yardVisited");
}

// The greeting, once, when the hero first walks down the path.
function on_welcome() {
	ferro.talk("Ah, there you are! The machines have been restless all morning.");
	wait(0.5);
	hero.talk("Restless?");
	ferro.talk("One of them lost a cog. Have a look around the yard.");
}

// The machine in the yard, whose pad says its line once as the hero steps onto it: the line waits
// for him to step off before the pad speaks again (the pad fires on every frame he stands on it).
function on_machine() {
	var pad = this;  // the trigger, read before the first wait
	if( hasFlag("machineFixed") )
		announce("The machine hums quietly.");
	else if( hasItem("Cog") ) {
		announce("You put the cog back in place. The machine starts turning!");
		setFlag("machineFixed");
	} else
		ferro.talk("Without its cog, that machine won't turn.");
	waitUntil(function() { return !pad.hit(hero.x, hero.y); });
}

function act_ferro() {
	if( hasFlag("machineFixed") )
		this.talk("Listen to it purr. Thank you!");
	else
		this.talk("A cog must be somewhere. Lina may have seen it.");
}

function act_lina() {
	var lines = ["I saw a cog roll towards the workshop door.", "Be careful with the slimes by the pond."];
	for( l in lines ) {
		this.talk(l);
		wait(0.2);
	}
}

function act_lever() {
	if( hasFlag("leverDown") ) {
		setFlag("leverDown", false);
		announce("The lever goes up.");
	} else {
		setFlag("leverDown");
		announce("The lever goes down. Somewhere, steam hisses.");
	}
}

// The opening cutscene of a new game, once: the intro slideshow tells the old legend, then in the
// yard Old Ferro hurries down from the workshop and Lina comes over from the pond, one on each side
// of the hero, as the machine goes off and throws him into the present, where the story wakes up
// in the hero's house.
function rtc_pre(first) {
	playIntro();
	async(linaComes());
	ferro.moveTo(hero.x - 1.2, hero.y);
	ferro.lookRight();
	ferro.talk("Careful with that lever, the time machine is still warm!");
	lina.talk("Too late... it's glowing!");
	hero.talk("What is happening?!");
	wait(0.5);
	goto("FirstVillageInterior", null, "present");
}

function linaComes() {
	lina.moveTo(hero.x + 1.3, hero.y);
	lina.lookLeft();
}
