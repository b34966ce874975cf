// The laboratory: the lights blink from the start, the plates in front of the machines are
// electrified, and the basin's water layer sits a little lower than the floor.
function init() {
	startLightBlink();
	startElectric([{x: 4, y: 3}, {x: 7, y: 3}]);
	setFlag("labo_lights");
	setLayerY("water", 2);
	layerOver("water");
	setFlag("labo_water");
}
